// SETUP_SERVICES_PROTOCOL: the engine's variables, a message box, a text
// input box, the standard defaults and the user-profile page for platform
// modules and the front end's pages once a stay in setup has started.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID SETUP_SERVICES_PROTOCOL_GUID = {0x451175cf, 0x377b, 0x4bbc, {0xb0, 0xc3, 0xf5, 0x92, 0xc4, 0x92, 0x08, 0x71}};
// Announced after the protocol was installed.
constexpr EFI_GUID SETUP_SERVICES_READY_EVENT_GUID = {0x56a12f31, 0x1ae8, 0x47e8, {0xab, 0x28, 0x4a, 0xaf, 0x6b, 0xda, 0xa8, 0x34}};

struct VARIABLE_CACHE_ENTRY;
struct OFFSET_TABLE;

// The working variable cache (one VARIABLE_CACHE_ENTRY per engine variable)
// and the variable table (an OFFSET_TABLE of VARIABLE_RECORDs).
struct SETUP_VARIABLE_TABLES {
  VARIABLE_CACHE_ENTRY *Cache;
  OFFSET_TABLE *Variables;
};

// The request of ShowServiceMessageBox: the title token at byte 2, the HII
// handle of both texts at byte 8, the message token at byte 16.
struct SETUP_SERVICES_MESSAGE_REQUEST {
  UINT16 Reserved0;
  UINT16 TitleToken;
  UINT8 Reserved1[4];
  VOID *HiiHandle;
  UINT16 MessageToken;
  UINT8 Reserved2[6];
};
static_assert(offsetof(SETUP_SERVICES_MESSAGE_REQUEST, TitleToken) == 2);
static_assert(offsetof(SETUP_SERVICES_MESSAGE_REQUEST, HiiHandle) == 8);
static_assert(offsetof(SETUP_SERVICES_MESSAGE_REQUEST, MessageToken) == 16);

// The platform module's user-profile serializer, which owns the profile
// format and its checks. Operation 0 loads the *Size bytes at *Buffer: 0
// loaded; -1 the file is damaged; -2 it is another platform's; -3 another
// CPU family's; -4 another control version's; any other value another
// failure. Operation 1 saves: the module sets *Buffer and *Size to the bytes
// to write (its own buffer, valid until its next call); the result is not
// read.
using SETUP_PROFILE_SERIALIZER = INT64(EFIAPI *)(UINT64 Operation, UINT64 *Size, VOID **Buffer);

struct SETUP_SERVICES_PROTOCOL {
  EFI_STATUS(EFIAPI *GetVariableTables)(SETUP_VARIABLE_TABLES *Tables);
  EFI_STATUS(EFIAPI *SetVariableByIndex)(UINT32 Index, const VOID *Buffer, UINTN Size);
  VOID *(EFIAPI *GetVariableByIndex)(UINT32 Index, UINTN *Size);
  // The chosen button, 255 when the box could not be shown.
  UINT8(EFIAPI *ShowServiceMessageBox)(const SETUP_SERVICES_MESSAGE_REQUEST *Request, UINT8 Type);
  EFI_STATUS(EFIAPI *FindCachedVariable)(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Buffer, UINTN *Size);
  UINT32(EFIAPI *GetInputModeFlags)();
  EFI_STATUS(EFIAPI *ReturnZero)(VOID *Unused);
  VOID *(EFIAPI *RequestTextInput)(VOID *HiiHandle, UINT16 TitleToken, UINT16 PromptToken, CHAR16 *Result, UINTN MaximumLength);
  EFI_STATUS(EFIAPI *LaunchUserProfile)(SETUP_PROFILE_SERIALIZER Serializer);
  VOID(EFIAPI *LoadStandardDefaults)();
};
