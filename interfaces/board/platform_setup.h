// Platform protocols that the boot flow consults after the platform's CMOS
// check: a request record with flags and two members, and a check that says
// whether the request is to be looked at.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID PLATFORM_SETUP_REQUEST_PROTOCOL_GUID = {0x3ebbf3e6, 0x455b, 0x4526, {0x86, 0x45, 0xae, 0x5d, 0xf3, 0x27, 0xfb, 0xcd}};
constexpr EFI_GUID PLATFORM_SETUP_CHECK_PROTOCOL_GUID = {0xe9b69347, 0x0a01, 0x43be, {0x99, 0xc1, 0x85, 0xc0, 0xe1, 0x46, 0xd4, 0xe0}};

// The answer of Query that asks for setup whatever the byte says.
constexpr EFI_STATUS PLATFORM_SETUP_REQUEST_FORCED = static_cast<EFI_STATUS>(0x88000001);

// Only the fields at offsets 1, 2, 8 and 0x20 have a meaning here.
struct PLATFORM_SETUP_REQUEST_PROTOCOL {
  UINT8 Reserved0;
  UINT8 Request;        // 1: a request flag, 1 asks for setup
  UINT8 SecondRequest;  // 2: a second request flag, 1 asks for setup
  UINT8 Reserved1[5];
  EFI_STATUS(EFIAPI *Query)(UINT8 *Answer);  // 8
  UINT8 Reserved2[16];
  VOID(EFIAPI *Refresh)();                   // 0x20: refreshes the flags
};
static_assert(offsetof(PLATFORM_SETUP_REQUEST_PROTOCOL, Request) == 1);
static_assert(offsetof(PLATFORM_SETUP_REQUEST_PROTOCOL, SecondRequest) == 2);
static_assert(offsetof(PLATFORM_SETUP_REQUEST_PROTOCOL, Query) == 8);
static_assert(offsetof(PLATFORM_SETUP_REQUEST_PROTOCOL, Refresh) == 0x20);

struct PLATFORM_SETUP_CHECK_PROTOCOL {
  // EFI_SUCCESS when the request is to be examined.
  EFI_STATUS(EFIAPI *Check)(PLATFORM_SETUP_REQUEST_PROTOCOL *Request);
};
