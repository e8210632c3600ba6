// The table builders of the page model and the varstores of form sets.
//
// While the page model is built (and while a form set is parsed again), its
// tables are growable pool buffers: the form-set handle offsets and records,
// the page offsets, the top page (page 0), the page area, the control area,
// and the variable offsets and records. Nothing writes them directly; the
// builders below append to them, and the IFR varstores of a form set are
// mapped to engine variables here.
#pragma once

#include "uefi/hii.h"

struct CONTROL_RECORD;
struct PAGE_RECORD;
struct VARIABLE_RECORD;
struct FORMSET_HANDLE_RECORD;

// A pool buffer with its used size and capacity in bytes.
struct GROWABLE_TABLE {
  UINT8 *Buffer;
  UINTN Used;
  UINTN Capacity;
};

struct PAGE_MODEL_TABLES {
  GROWABLE_TABLE FormSetHandleOffsets;  // OFFSET_TABLE, offsets into FormSetHandleRecords
  GROWABLE_TABLE FormSetHandleRecords;  // 20-byte FORMSET_HANDLE_RECORDs
  GROWABLE_TABLE PageOffsets;           // OFFSET_TABLE; entry 0 is the top page, the others index PageArea
  GROWABLE_TABLE TopPage;               // PAGE_RECORD of page 0 with its control offsets
  GROWABLE_TABLE PageArea;              // the other PAGE_RECORDs
  GROWABLE_TABLE ControlArea;           // CONTROL_RECORDs on 8-byte boundaries
  GROWABLE_TABLE VariableOffsets;       // OFFSET_TABLE, offsets into VariableRecords
  GROWABLE_TABLE VariableRecords;       // 128-byte VARIABLE_RECORDs
};
extern PAGE_MODEL_TABLES gModelTables;

// Index of the variable appended last.
extern UINT32 LastVariableIndex;
// Set while a form set is parsed again after its package changed: the
// builders then reuse the slots its old pages and controls left.
extern BOOLEAN ReparseActive;

constexpr UINT32 MAX_SUPPORTED_VARIABLES = 300;
constexpr UINTN PAGE_BUFFER_GROWTH = 128;

// One varstore met while a form set is parsed.
struct VARSTORE_ENTRY {
  UINT32 VarStoreId;
  UINT16 VariableIndex;
  EFI_HII_HANDLE HiiHandle;  // null for the form set's default varstore: it serves every handle
  VARSTORE_ENTRY *Next;
};
extern VARSTORE_ENTRY *VarStoreEntries;

// Frees every table buffer and zeroes the used sizes and capacities.
VOID FreeModelTables();

// A copy of every table, taken before a form set is parsed so that a form
// set that turns out broken can be taken out again whole.
struct MODEL_TABLES_SNAPSHOT {
  PAGE_MODEL_TABLES Tables;
  UINT32 LastVariableIndex;
};
// EFI_OUT_OF_RESOURCES (and nothing kept) when a copy cannot be made.
EFI_STATUS SnapshotModelTables(MODEL_TABLES_SNAPSHOT *Snapshot);
// Puts the copies back in place of the tables; the snapshot is used up.
VOID RestoreModelTables(MODEL_TABLES_SNAPSHOT *Snapshot);
// Frees the copies.
VOID ReleaseModelTablesSnapshot(MODEL_TABLES_SNAPSHOT *Snapshot);

// ---- Reading the builder tables ----
UINT32 BuilderVariableCount();
VARIABLE_RECORD *BuilderVariable(UINT32 Index);
UINT32 BuilderFormSetHandleCount();
FORMSET_HANDLE_RECORD *BuilderFormSetHandle(UINT32 Index);
// Pages: 0 is the top page (null when there is none yet).
UINT32 BuilderPageCount();
PAGE_RECORD *BuilderPage(UINT32 Index);
CONTROL_RECORD *BuilderControl(UINT32 Offset);

// ---- Appending ----
EFI_STATUS AppendFormSetHandleRecord(const FORMSET_HANDLE_RECORD *Record);
EFI_STATUS AppendVariableRecord(const VARIABLE_RECORD *Record);
// Index of the first record with the same GUID, class and subclass, or of a
// new one; 0 when the new record cannot be appended.
UINT16 AddFormSetHandleRecord(const EFI_GUID *Guid, UINT16 Class, UINT16 SubClass);
// Appends a control record of Size bytes and gives its offset in the control
// area; EFI_OUT_OF_RESOURCES when the area cannot grow.
EFI_STATUS AppendControlRecord(const CONTROL_RECORD *Record, UINTN Size, UINT32 *Offset);
// Appends a finished page (a PAGE_RECORD with its control offsets) to the
// page area and its offset to the page offsets.
EFI_STATUS AppendPageRecord(const PAGE_RECORD *Page, UINTN Size);
// A page being built: with *Capacity 0 the buffer becomes a copy of Data (a
// PAGE_RECORD); otherwise Data (one control offset) is appended and the
// page's control count rises by one.
EFI_STATUS AppendToPageBuffer(UINT8 **Buffer, UINTN *Capacity, UINTN *Used, const VOID *Data, UINTN Size);
// The same for the top page, which starts as an empty page 0 when the
// stored tables have none.
EFI_STATUS AppendToTopPage(const VOID *Data, UINTN Size);
EFI_STATUS EnsureTopPage();

// ---- Varstores ----
EFI_STATUS RegisterVarStore(const UINT8 *Opcode, EFI_HII_HANDLE HiiHandle);
UINT16 FindQuestionVariable(UINT32 VarStoreId, EFI_HII_HANDLE HiiHandle, const UINT8 *Opcode);
BOOLEAN FindFormSetSetupVariable(const EFI_GUID *FormSetGuid, UINT32 *Index);
// Adds a varstore entry at the end of the list.
EFI_STATUS AddVarStoreEntry(UINT32 VarStoreId, UINT16 VariableIndex, EFI_HII_HANDLE HiiHandle);
VOID ReleaseVarStoreEntries();

// Copies an ASCII name of at most Limit bytes into a VARIABLE_RECORD name,
// widened and cut to the field (39 characters and the terminator).
VOID SetVariableNameAscii(VARIABLE_RECORD *Record, const UINT8 *Name, UINTN Limit);
VOID SetVariableName(VARIABLE_RECORD *Record, const CHAR16 *Name);
