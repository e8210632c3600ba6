// IFR opcode accessors: one field of one opcode by opcode kind and the value
// of the SUPPRESS_IF around an opcode (the option lists of questions are in
// option_lists.h).
//
// IFR comes from other drivers' form packages, so nothing here trusts it:
// every field is read only when the opcode's own length covers it, and every
// walk stops at an opcode shorter than its two header bytes and at the end of
// the buffer that holds it. The buffers that hold the model's opcodes (package
// copies, generated REF opcodes, cloned opcodes) are registered as IFR
// regions, so that a walk that starts from a bare opcode pointer knows where
// its buffer ends.
#pragma once

#include "uefi/hii.h"
#include "uefi/ifr.h"

struct CONTROL_RECORD;

// ---- IFR regions ----

// Records that [Start, Start + Size) holds IFR of the form set with HiiHandle.
// EFI_OUT_OF_RESOURCES when the region list cannot grow.
EFI_STATUS RegisterIfrRegion(const VOID *Start, UINTN Size, EFI_HII_HANDLE HiiHandle);
// Forgets the region that starts at Start (nothing when there is none).
VOID UnregisterIfrRegion(const VOID *Start);
// Forgets every region and frees the list.
VOID ClearIfrRegions();
// The end of the region that holds Opcode, null when no region holds it.
const UINT8 *IfrRegionEnd(const VOID *Opcode);
// The HII handle of the region that holds Opcode, null when none.
EFI_HII_HANDLE IfrRegionHandle(const VOID *Opcode);

// ---- Walking ----

// TRUE when an opcode starts at Op and lies whole before End: both header
// bytes, a length of at least 2, and every byte of that length.
BOOLEAN IfrOpcodeFits(const UINT8 *Op, const UINT8 *End);
// The opcode after Op, or null when Op does not fit before End or the next
// opcode starts at End.
const UINT8 *IfrNextOpcode(const UINT8 *Op, const UINT8 *End);
// The bytes of Op that may be read: its length, cut to its region's end.
UINTN IfrReadableLength(const UINT8 *Op);
// The end of Op's region, or, outside any region, the end of Op itself.
const UINT8 *IfrWalkEnd(const UINT8 *Op);

// The heads that opcodes share, for reading their fields by name: every
// question opcode starts with IFR_QUESTION_OPCODE, every statement opcode
// with IFR_STATEMENT_OPCODE.
#pragma pack(push, 1)
struct IFR_STATEMENT_OPCODE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
};
struct IFR_QUESTION_OPCODE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
};
#pragma pack(pop)
static_assert(sizeof(IFR_STATEMENT_OPCODE) == 6);
static_assert(sizeof(IFR_QUESTION_OPCODE) == 13);

// Little-endian fields of an opcode, At being the field's offset in the
// opcode's structure (offsetof(EFI_IFR_REF, FormId)); 0 when the opcode's
// length does not cover the field.
UINT8 IfrU8(const UINT8 *Op, UINTN At);
UINT16 IfrU16(const UINT8 *Op, UINTN At);
UINT32 IfrU32(const UINT8 *Op, UINTN At);
UINT64 IfrU64(const UINT8 *Op, UINTN At);
// A little-endian field of Width bytes (at most 8); 0 unless the opcode's
// length covers it.
UINT64 IfrUnsigned(const UINT8 *Op, UINTN At, UINTN Width);
// Copies a GUID field; FALSE (and a zero GUID) when the length does not cover it.
BOOLEAN IfrGuid(const UINT8 *Op, UINTN At, EFI_GUID *Guid);

// TRUE for the question opcodes (RESET_BUTTON included, whose statement
// header sits at the same place).
BOOLEAN IsIfrQuestionOpcode(UINT8 OpCode);

// ---- Accessors (NULL gives 0 where the opcode may be NULL) ----

UINT16 GetIfrHelp(const UINT8 *Opcode);
UINT16 GetIfrPrompt(const UINT8 *Opcode);
UINT16 GetIfrTitle(const UINT8 *Opcode);
UINT64 GetIfrMinimum(const UINT8 *Opcode);
UINT64 GetIfrMaximum(const UINT8 *Opcode);
UINT64 GetIfrStep(const UINT8 *Opcode);
// Bytes the question stores; saturates at 0xFFFF.
UINT16 GetIfrStorageWidth(const UINT8 *Opcode);
// The question's variable offset; 0 when the question belongs to a name/value
// varstore of its own form set (each such question has a variable of its own).
UINT16 GetIfrVarOffset(const UINT8 *Opcode);

// Bytes of a value of an EFI_IFR_TYPE code with a fixed width (numbers,
// boolean, time, date, string token); 0 for the others.
UINTN IfrTypedValueWidth(UINT8 Type);

constexpr UINT16 NO_SUPPRESS_IF_VALUE = 0xFFFF;
// The value compared by the innermost SUPPRESS_IF that encloses Position
// within the condition that starts at ConditionStart.
UINT16 GetSuppressIfValue(const UINT8 *ConditionStart, const UINT8 *Position);

// String tokens 5 and 6 of the engine's own package.
constexpr UINT16 STR_ENGINE_ENABLED = 5;
constexpr UINT16 STR_ENGINE_DISABLED = 6;
