// The page model: at each entry into setup the stored pages of the setup data
// and the IFR of every form set in the HII database become one page table,
// control area, variable table and form-set handle table (the layouts of the
// setup data). Form sets whose stored pages are out of date, or that the
// setup data does not know, are parsed from their IFR.
#pragma once

#include "uefi/hii.h"
#include "engine/forms/form_set_lookups.h"

struct CONTROL_RECORD;
struct PAGE_RECORD;
struct FORMSET_HANDLE_RECORD;
struct EFI_DEVICE_PATH_PROTOCOL;
struct VARIABLE_CACHE_ENTRY;

// One HII package list that carries forms; the last entry is the engine's
// static form set.
struct FORMSET_ENTRY {
  UINT8 *FormPackage;        // pool copy of the first form package (header included)
  EFI_HII_HANDLE HiiHandle;  // null when the form package could not be exported
  UINT16 Class;
  UINT64 PackageListSize;    // non-zero: the entry owns FormPackage
  UINT8 Merged;              // 1 once the form set's pages are in the model
  UINT16 SubClass;
};

extern FORMSET_ENTRY *FormSetEntries;
extern UINTN FormSetEntryCount;
extern EFI_HII_HANDLE *KeptHiiHandles;
// Form-set GUIDs of the static pages, one per page of the stored page table.
extern EFI_GUID *StaticPageFormSetGuids;
extern UINTN StaticPageFormSetGuidCount;
extern UINT64 DynamicPageCount;
// Number of tab entries of page 0.
extern UINT16 TopPageTabCount;
// The page under which top pages of form sets added at run time are placed.
extern UINT16 DynamicFormSetParentPage;

// What a SendForm call in progress asks of the build: its handles and the
// form set it names.
extern BOOLEAN SendFormActive;
extern EFI_HII_HANDLE *SendFormHandles;
extern UINTN SendFormHandleCount;
extern const EFI_GUID *SendFormFormSetGuid;

constexpr EFI_GUID DYNAMIC_PAGE_COUNT_GUID = {0xB63BF800, 0xF267, 0x4F55, {0x92, 0x17, 0xE9, 0x7F, 0xB3, 0xB6, 0x98, 0x46}};
constexpr UINT32 DYNAMIC_PAGE_COUNT_ATTRIBUTES = 0x2;
constexpr UINTN PROMOTED_REF_SLOTS = 9;
constexpr UINTN GENERATED_REF_SIZE = 15;
constexpr UINT16 TAB_ROW_BREAK = 7;

// TRUE while a built page model is in place of the stored tables.
BOOLEAN PageModelExists();

EFI_STATUS BuildPageModel();
VOID ResetPageModel();

EFI_STATUS CollectFormSetHandles();
EFI_HII_HANDLE *ListHiiHandles(UINTN *Count);
// A pool copy of the handle's first form package (when its first opcode is
// FORM_SET), or null; *Size (when given) receives the package-list length.
UINT8 *ExportFormPackage(EFI_HII_HANDLE HiiHandle, VOID *Unused, UINT64 *Size);
VOID ReadFormSetClass(FORMSET_ENTRY *Entry);
UINTN FindFormSetEntryForPage(const FORMSET_HANDLE_RECORD *Record, UINT16 Class, UINT16 SubClass, UINT16 FormId);

EFI_STATUS AssembleFormSetHandleTable();
EFI_STATUS AssembleVariableTable();
EFI_STATUS AssemblePageTable();
// The three assemblies, the control area put in place and every REF target
// resolved again.
EFI_STATUS AssemblePageModel();
// Copies the assembled form-set handle, variable and page tables back into
// the table builders (the control area stays the builders' own), so that a
// form set can be parsed into the model again and the model assembled anew.
// EFI_OUT_OF_RESOURCES leaves no builder behind and the assembled tables as
// they were; EFI_NOT_READY without a built model.
EFI_STATUS SplitPageModel();

// The end of an entry's form package (its 24-bit length, at least the header).
const UINT8 *FormPackageEnd(const FORMSET_ENTRY *Entry);
// The FORM_SET opcode of an entry's form package, null when there is none.
const UINT8 *FormPackageFormSet(const FORMSET_ENTRY *Entry);

// Writes every control's manufacturing (Which & 0x20) or standard default
// into a new working copy of the variables.
EFI_STATUS FillDefaultsFromControls(VARIABLE_CACHE_ENTRY **Cache, UINT8 Which);
// Writes the defaults with DefaultId (low byte compared) of every control of
// Control's page into the working cache, and defaults by expression too
// (with DefaultId 1 also into the standard defaults). EFI_UNSUPPORTED for a
// page without HII handle; otherwise the status of the last write.
EFI_STATUS ApplyDefaultStoreToPage(CONTROL_RECORD *Control, UINT16 DefaultId);
UINTN GetStringCells(EFI_HII_HANDLE HiiHandle, UINT16 Token);
UINTN GetWidestLineCells(EFI_HII_HANDLE HiiHandle, UINT16 Token);
UINT16 SetStringAllLanguages(EFI_HII_HANDLE HiiHandle, UINT16 Token, const CHAR16 *Text);
EFI_STATUS FindPageByFormSetGuid(const EFI_GUID *Guid, UINT16 FormId, UINT16 *PageIndex);
EFI_STATUS ResolveReferenceTarget(PAGE_RECORD *Page, CONTROL_RECORD *Control);
