// The form parser: the IFR of one form set becomes pages (one per FORM or
// FORM_MAP), controls (one per statement, question, rule and check), engine
// variables for its varstores, a form-set handle record, a tab entry on the
// top page and a UEFI event per REFRESH_ID question.
#pragma once

#include "engine/refresh_events.h"
#include "uefi/boot_services.h"
#include "uefi/hii.h"

struct FORMSET_ENTRY;
struct CONTROL_RECORD;
struct PAGE_RECORD;

// One form of the form set being parsed.
struct FORM_TREE_ENTRY {
  UINT16 FormId;
  UINT16 ParentPageIndex;
  UINT16 PageIndex;
};
extern FORM_TREE_ENTRY *FormTree;
extern UINT16 FormTreeCount;

// A default of a question other than the standard and manufacturing ones.
struct DEFAULT_ENTRY {
  UINT16 DefaultId;
  UINT16 Size;
  UINT8 Value[128];  // an opcode holds at most 127 bytes
  DEFAULT_ENTRY *Next;
};

// The event group of the REFRESH_ID question being parsed.
extern EFI_GUID RefreshGroupSlot;

constexpr UINT16 MAX_SUPPORTED_CONTROLS = 0xFFFE;

EFI_STATUS ParseFormSet(FORMSET_ENTRY *Entry);
// Parses the controls of one form into the page buffer; returns the bytes
// consumed. *OutOfMemory (may be null) tells whether a record could not be
// allocated, which leaves the page incomplete.
UINTN ParseFormControls(EFI_HII_HANDLE HiiHandle, const UINT8 *Opcodes, UINTN Length, UINT8 **PageBuffer, UINTN *PageCapacity,
                        UINTN *PageUsed, BOOLEAN *OutOfMemory);
// Reads the question's opcode and scope (which ends before End): its data
// size, defaults (buffers of at least the data size, from 8 bytes), default
// entries, flags and variable. ExtraPasses (null in nested passes) receives
// the checks met in the scope. Returns the number of default entries.
constexpr UINT8 EXTRA_PASS_INCONSISTENT = 0x01;
constexpr UINT8 EXTRA_PASS_NO_SUBMIT = 0x02;
UINT8 ReadQuestionDetails(EFI_HII_HANDLE HiiHandle, const UINT8 *Question, const UINT8 *End, UINT16 *DataSize, UINT8 **Mfg, UINT8 **Std,
                          DEFAULT_ENTRY **Defaults, UINT32 *Flags, const UINT8 *ConditionStart, UINT32 *VariableIndex,
                          UINT8 *ExtraPasses);
// The size of a typed value: 0 when Available bytes do not hold it. Copies
// the value into Buffer when it has room (Capacity bytes).
UINTN ReadIfrTypedValue(UINT8 Type, const UINT8 *Value, UINTN Available, UINTN GivenSize, UINT8 *Buffer, UINTN Capacity,
                        const UINT8 *Opcode);
EFI_STATUS BuildFormTree(const UINT8 *FormSet, const UINT8 *End, UINT16 FirstPageIndex);
UINT16 GetFormPageIndex(UINT16 FormId);
VOID ReleaseFormTree();
EFI_STATUS ShowUnrecoverableError(const CHAR16 *Message);
EFI_STATUS CreateRefreshEvent(const CONTROL_RECORD *Control);
VOID EFIAPI OnRefreshEvent(EFI_EVENT Event, VOID *Context);
// Closes every refresh event and frees its context; a pair whose event does
// not close keeps its context, since a later notification still reads it.
VOID CloseRefreshEvents();
// While a form set is parsed again: puts the page into the slot that its
// removed predecessor (HII handle PAGE_HANDLE_REMOVED, same form id, same
// control count) left, and gives up the index the page had been given;
// EFI_UNSUPPORTED when the page is to be appended.
EFI_STATUS ReusePageSlot(const PAGE_RECORD *Page, UINTN Size);
// Copies the page over the builder page SlotIndex, renumbering its controls
// and the references of its form set that pointed at its old index.
EFI_STATUS ReplacePageInSlot(UINT16 SlotIndex, const PAGE_RECORD *Page, UINTN Size);
// Points the references of the page's form set that name the form's index in
// the form tree at the page's own index.
VOID RetargetFormReferences(const PAGE_RECORD *Page);
