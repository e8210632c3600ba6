// Status codes: the Status Code protocol and the type and value encodings.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID = {0xd2b2b828, 0x0826, 0x48a7, {0xb3, 0xdf, 0x98, 0x3c, 0x00, 0x60, 0x24, 0xf0}};

using EFI_STATUS_CODE_TYPE = UINT32;
using EFI_STATUS_CODE_VALUE = UINT32;

constexpr EFI_STATUS_CODE_TYPE EFI_STATUS_CODE_TYPE_MASK = 0x000000FF;
constexpr EFI_STATUS_CODE_TYPE EFI_PROGRESS_CODE = 0x00000001;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_CODE = 0x00000002;
constexpr EFI_STATUS_CODE_TYPE EFI_DEBUG_CODE = 0x00000003;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MINOR = 0x40000000;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MAJOR = 0x80000000;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_UNRECOVERED = 0x90000000;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_UNCONTAINED = 0xa0000000;

struct EFI_STATUS_CODE_DATA {
  UINT16 HeaderSize;
  UINT16 Size;
  EFI_GUID Type;
};
static_assert(sizeof(EFI_STATUS_CODE_DATA) == 20);

// Data type of a debug status code carrying an ASCII string.
constexpr EFI_GUID EFI_STATUS_CODE_DATA_TYPE_STRING_GUID = {0x92D11080, 0x496F, 0x4D95, {0xBE, 0x7E, 0x03, 0x74, 0x88, 0x38, 0x2B, 0x0A}};

// The data of a string status code: the header (Type is the string GUID, Size
// counts the bytes after it), the kind of string, and the string itself.
using EFI_STRING_TYPE = UINT32;
constexpr EFI_STRING_TYPE EfiStringAscii = 0;
constexpr EFI_STRING_TYPE EfiStringUnicode = 1;
constexpr EFI_STRING_TYPE EfiStringToken = 2;

struct EFI_STATUS_CODE_STRING_TOKEN {
  VOID *Handle;  // EFI_HII_HANDLE
  UINT16 Token;  // EFI_STRING_ID
};

union EFI_STATUS_CODE_STRING {
  CHAR8 *Ascii;
  CHAR16 *Unicode;
  EFI_STATUS_CODE_STRING_TOKEN Hii;
};

struct EFI_STATUS_CODE_STRING_DATA {
  EFI_STATUS_CODE_DATA DataHeader;
  EFI_STRING_TYPE StringType;
  EFI_STATUS_CODE_STRING String;
};
static_assert(sizeof(EFI_STATUS_CODE_STRING_DATA) == 40 && __builtin_offsetof(EFI_STATUS_CODE_STRING_DATA, String) == 24);

struct EFI_STATUS_CODE_RUNTIME_PROTOCOL {
  EFI_STATUS(EFIAPI *ReportStatusCode)(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance, const EFI_GUID *CallerId, EFI_STATUS_CODE_DATA *Data);
};
