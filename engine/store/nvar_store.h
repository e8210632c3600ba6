// Reading the firmware's variable-store images: a run of NVAR records from
// the image's start, with a table of vendor GUIDs at its end (GUID index i is
// the 16 bytes that end 16 x i bytes before the end). The platform's default
// images ("StdDefaults", "MfgDefaults") come in this format. Nothing here
// writes an image; every read stays inside the image.
#pragma once

#include "uefi/base.h"

constexpr UINT32 NVAR_SIGNATURE = 0x5241564E;  // "NVAR"
constexpr UINT32 NVAR_NEXT_NONE = 0xFFFFFF;
constexpr UINTN NVAR_HEADER_SIZE = 10;  // signature, size, next, flags

// Record flags.
constexpr UINT8 NVAR_FLAG_VALID = 0x80;
constexpr UINT8 NVAR_FLAG_TRAILER = 0x10;
constexpr UINT8 NVAR_FLAG_DATA_ONLY = 0x08;
constexpr UINT8 NVAR_FLAG_OWN_GUID = 0x04;
constexpr UINT8 NVAR_FLAG_ASCII_NAME = 0x02;
// Bit 0 of a trailer's first byte: the record is checksummed.
constexpr UINT8 NVAR_TRAILER_CHECKSUM = 0x01;

// The descriptor kept while an image is read. Base and Size are filled in by
// the caller; InitNvarStore derives the rest.
struct NVAR_STORE {
  UINT8 *Base;
  UINTN Size;
  UINT8 *GuidTableEnd;  // Base + Size - 16: where GUID index 0 starts
  UINT8 *ImageEnd;      // Base + Size
  UINT8 *FirstRecord;
  UINT16 SearchState[2];
  VOID *SearchRecord;
  UINT8 Flags;
  UINTN HeaderLength;
  UINTN CallerValue;
};

VOID InitNvarStore(NVAR_STORE *Store, UINTN HeaderLength, UINT8 Flags, UINTN CallerValue);
BOOLEAN IsValidNvarRecord(const UINT8 *Record, const NVAR_STORE *Store);
UINT8 *FirstNvarRecord(const NVAR_STORE *Store);
UINT8 *NextNvarRecord(const UINT8 *Record, const NVAR_STORE *Store);
BOOLEAN MatchNvarRecord(const UINT8 *Record, const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameSize, const NVAR_STORE *Store);
UINT8 *FindNvarRecord(const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameSize, const NVAR_STORE *Store);
UINT8 *GetNvarData(const UINT8 *Record, UINTN NameSize, UINTN *DataSize, const NVAR_STORE *Store);
EFI_STATUS ReadNvarVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID *Buffer,
                            const NVAR_STORE *Store);
