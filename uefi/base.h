// Base types of the UEFI environment: integer types, EFI_STATUS with its codes,
// EFI_GUID, EFI_TIME, EFI_TABLE_HEADER, handles, events and task priorities.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__x86_64__)
#define EFIAPI __attribute__((ms_abi))
#else
#define EFIAPI
#endif

using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using INT8 = int8_t;
using INT16 = int16_t;
using INT32 = int32_t;
using INT64 = int64_t;
using UINTN = uint64_t;
using INTN = int64_t;
using BOOLEAN = uint8_t;
using CHAR8 = char;
using CHAR16 = char16_t;
using VOID = void;

static_assert(sizeof(UINTN) == sizeof(void *), "x86-64 only");

constexpr BOOLEAN TRUE = 1;
constexpr BOOLEAN FALSE = 0;

using EFI_HANDLE = VOID *;
using EFI_EVENT = VOID *;
using EFI_TPL = UINTN;
using EFI_LBA = UINT64;
using EFI_PHYSICAL_ADDRESS = UINT64;
using EFI_VIRTUAL_ADDRESS = UINT64;

constexpr UINTN MAX_BIT = 0x8000000000000000ULL;

// A status is a 64-bit value whose top bit marks an error. It is an enumeration
// with UINTN underneath (same size and calling convention as the integer) so that
// the compiler reports every call whose status is dropped: a caller handles it,
// traces it, or casts it to VOID with the reason.
enum [[nodiscard]] EFI_STATUS : UINTN {
  EFI_SUCCESS = 0,
  EFI_LOAD_ERROR = MAX_BIT | 1,
  EFI_INVALID_PARAMETER = MAX_BIT | 2,
  EFI_UNSUPPORTED = MAX_BIT | 3,
  EFI_BAD_BUFFER_SIZE = MAX_BIT | 4,
  EFI_BUFFER_TOO_SMALL = MAX_BIT | 5,
  EFI_NOT_READY = MAX_BIT | 6,
  EFI_DEVICE_ERROR = MAX_BIT | 7,
  EFI_WRITE_PROTECTED = MAX_BIT | 8,
  EFI_OUT_OF_RESOURCES = MAX_BIT | 9,
  EFI_VOLUME_CORRUPTED = MAX_BIT | 10,
  EFI_VOLUME_FULL = MAX_BIT | 11,
  EFI_NO_MEDIA = MAX_BIT | 12,
  EFI_MEDIA_CHANGED = MAX_BIT | 13,
  EFI_NOT_FOUND = MAX_BIT | 14,
  EFI_ACCESS_DENIED = MAX_BIT | 15,
  EFI_NO_RESPONSE = MAX_BIT | 16,
  EFI_NO_MAPPING = MAX_BIT | 17,
  EFI_TIMEOUT = MAX_BIT | 18,
  EFI_NOT_STARTED = MAX_BIT | 19,
  EFI_ALREADY_STARTED = MAX_BIT | 20,
  EFI_ABORTED = MAX_BIT | 21,
  EFI_ICMP_ERROR = MAX_BIT | 22,
  EFI_TFTP_ERROR = MAX_BIT | 23,
  EFI_PROTOCOL_ERROR = MAX_BIT | 24,
  EFI_INCOMPATIBLE_VERSION = MAX_BIT | 25,
  EFI_SECURITY_VIOLATION = MAX_BIT | 26,
  EFI_CRC_ERROR = MAX_BIT | 27,
  EFI_END_OF_MEDIA = MAX_BIT | 28,
  EFI_END_OF_FILE = MAX_BIT | 31,
  EFI_INVALID_LANGUAGE = MAX_BIT | 32,
  EFI_COMPROMISED_DATA = MAX_BIT | 33,
  EFI_IP_ADDRESS_CONFLICT = MAX_BIT | 34,
  EFI_HTTP_ERROR = MAX_BIT | 35,
  EFI_WARN_UNKNOWN_GLYPH = 1,
  EFI_WARN_DELETE_FAILURE = 2,
  EFI_WARN_WRITE_FAILURE = 3,
  EFI_WARN_BUFFER_TOO_SMALL = 4,
  EFI_WARN_STALE_DATA = 5,
  EFI_WARN_FILE_SYSTEM = 6,
  EFI_WARN_RESET_REQUIRED = 7,
};
static_assert(sizeof(EFI_STATUS) == sizeof(UINTN));

constexpr EFI_STATUS EncodeError(UINTN code) { return static_cast<EFI_STATUS>(MAX_BIT | code); }
constexpr EFI_STATUS EncodeWarning(UINTN code) { return static_cast<EFI_STATUS>(code); }
constexpr bool EFI_ERROR(EFI_STATUS s) { return (static_cast<UINTN>(s) & MAX_BIT) != 0; }

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);

constexpr bool GuidEquals(const EFI_GUID &a, const EFI_GUID &b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

struct EFI_TIME {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16);
constexpr INT16 EFI_UNSPECIFIED_TIMEZONE = 0x07FF;
constexpr UINT8 EFI_TIME_ADJUST_DAYLIGHT = 0x01;
constexpr UINT8 EFI_TIME_IN_DAYLIGHT = 0x02;

struct EFI_TIME_CAPABILITIES {
  UINT32 Resolution;
  UINT32 Accuracy;
  BOOLEAN SetsToZero;
};

struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

// Task priority levels.
constexpr EFI_TPL TPL_APPLICATION = 4;
constexpr EFI_TPL TPL_CALLBACK = 8;
constexpr EFI_TPL TPL_NOTIFY = 16;
constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

enum EFI_MEMORY_TYPE : UINT32 {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  EfiMaxMemoryType
};

struct EFI_MEMORY_DESCRIPTOR {
  UINT32 Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  EFI_VIRTUAL_ADDRESS VirtualStart;
  UINT64 NumberOfPages;
  UINT64 Attribute;
};

constexpr UINTN EFI_PAGE_SIZE = 4096;
constexpr UINTN EFI_SIZE_TO_PAGES(UINTN size) { return (size + EFI_PAGE_SIZE - 1) / EFI_PAGE_SIZE; }
