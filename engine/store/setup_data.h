// The setup data: the pages, controls, variables and form-set identities that
// the platform build generated from its form sets, carried in a freeform
// section of the driver's own firmware file. All integers are little-endian;
// table offsets are relative to the start of the setup data (right after the
// section's subtype GUID) unless a table says otherwise.
#pragma once

#include "uefi/base.h"

// Subtype GUID of the freeform section that carries the setup data.
constexpr EFI_GUID SETUP_DATA_SECTION_GUID = {0xFE612B72, 0x203C, 0x47B1, {0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71}};

struct SETUP_DATA_HEADER {
  UINT8 Reserved0[20];
  EFI_GUID FormSetGuid;              // 0x14: form set the stored pages were generated from
  UINT8 Reserved1[4];
  UINT32 ScreenStringsOffset;        // 0x28
  UINT32 PageTableOffset;            // 0x2C
  UINT32 ControlAreaOffset;          // 0x30
  UINT32 VariableTableOffset;        // 0x34
  UINT32 FormPackageLengthsOffset;   // 0x38: ends where the special-control table begins
  UINT32 SpecialControlTableOffset;  // 0x3C
  UINT32 FormSetHandleTableOffset;   // 0x40
};
static_assert(sizeof(SETUP_DATA_HEADER) == 0x44);
static_assert(offsetof(SETUP_DATA_HEADER, FormSetGuid) == 0x14);
static_assert(offsetof(SETUP_DATA_HEADER, ScreenStringsOffset) == 0x28);
static_assert(offsetof(SETUP_DATA_HEADER, FormSetHandleTableOffset) == 0x40);

// A u32 count followed by count u32 offsets.
struct OFFSET_TABLE {
  UINT32 Count;
};
static_assert(sizeof(OFFSET_TABLE) == 4);
inline UINT32 *OffsetTableEntries(OFFSET_TABLE *table) { return reinterpret_cast<UINT32 *>(table + 1); }
inline const UINT32 *OffsetTableEntries(const OFFSET_TABLE *table) { return reinterpret_cast<const UINT32 *>(table + 1); }

// Default title tokens of the text browser.
struct SCREEN_STRING_RECORD {
  UINT8 Reserved[8];
  UINT16 TitleToken;      // 8: first title area
  UINT16 SubtitleToken;   // 10: second title area
  UINT16 SpareToken;      // 12
};
static_assert(sizeof(SCREEN_STRING_RECORD) == 14);

// Page flags.
constexpr UINT32 PAGE_FLAG_NOT_LISTED = 0x01;
constexpr UINT32 PAGE_FLAG_MODAL = 0x10;
constexpr UINT32 PAGE_FLAG_RUNTIME_TOP = 0x20;
constexpr UINT32 PAGE_FLAG_FORM_MAP = 0x40;

// Special page handle values.
constexpr UINT64 PAGE_HANDLE_REMOVED = 0xFFFF;
// The HII handle of a control slot that a removed form set left free. Not 0:
// the controls of the static pages carry HII handle 0 and stay live.
constexpr UINT64 CONTROL_SLOT_FREE = 0xFFFF;

// One form. The control offsets (relative to the control area) follow it.
struct PAGE_RECORD {
  UINT64 HiiHandle;           // 0
  UINT16 FormSetIndex;        // 8: index of the page's FORMSET_HANDLE_RECORD
  UINT16 FormId;              // 10
  UINT16 Reserved0;           // 12
  UINT16 TitleToken;          // 14
  UINT16 PageIndex;           // 16
  UINT16 ParentPageIndex;     // 18: 0 for a top page
  UINT32 Flags;               // 20
  UINT8 Reserved1[4];         // 24
  UINT32 ControlCount;        // 28
};
static_assert(sizeof(PAGE_RECORD) == 32);
inline UINT32 *PageControlOffsets(PAGE_RECORD *page) { return reinterpret_cast<UINT32 *>(page + 1); }

// Control types.
enum CONTROL_TYPE : UINT16 {
  CONTROL_TYPE_NONE = 0,
  CONTROL_TYPE_REF = 1,
  CONTROL_TYPE_LABEL = 2,
  CONTROL_TYPE_TEXT = 3,
  CONTROL_TYPE_DATE = 4,
  CONTROL_TYPE_TIME = 5,
  CONTROL_TYPE_ONE_OF = 6,
  CONTROL_TYPE_SUBTITLE = 8,
  CONTROL_TYPE_INCONSISTENT_IF = 9,
  CONTROL_TYPE_CHECKBOX = 10,
  CONTROL_TYPE_NUMERIC = 11,
  CONTROL_TYPE_PASSWORD = 13,
  CONTROL_TYPE_TAB_STRIP = 14,
  CONTROL_TYPE_ORDERED_LIST = 15,
  CONTROL_TYPE_STRING = 19,
  CONTROL_TYPE_NO_SUBMIT_IF = 22,
  CONTROL_TYPE_ACTION = 27,
  CONTROL_TYPE_RESET_BUTTON = 28,
  CONTROL_TYPE_RULE = 29,
  CONTROL_TYPE_REF_ALIAS = 30,
  CONTROL_TYPE_CHECKBOX_GUIDED = 31,
};

// Control flags.
constexpr UINT32 CONTROL_FLAG_PARSED = 0x01;
constexpr UINT32 CONTROL_FLAG_ACCESS_MASK = 0x06;
constexpr UINT32 CONTROL_FLAG_RESET_REQUIRED = 0x08;
constexpr UINT32 CONTROL_FLAG_READ_ONLY = 0x10;
constexpr UINT32 CONTROL_FLAG_CALLBACK = 0x20;
constexpr UINT32 CONTROL_FLAG_DEFAULT_BY_EXPRESSION = 0x40;
constexpr UINT32 CONTROL_FLAG_REFRESH_MASK = 0xFF00;
constexpr UINT32 CONTROL_FLAG_REFRESH_GROUP = 0x10000;
constexpr UINT32 CONTROL_FLAG_FORM_MAP_CONDITIONS = 0x20000;

constexpr UINT16 CONTROL_NO_TARGET_PAGE = 0xFFFF;

// One statement, question, rule or check. The defaults tail follows: the
// manufacturing default, the standard default, then ExtraDefaultCount values
// each led by a u16 default store id.
struct CONTROL_RECORD {
  UINT64 HiiHandle;          // 0
  UINT32 VariableIndex;      // 8
  UINT16 QuestionId;         // 12
  UINT16 DevicePathToken;    // 14
  UINT8 ExtraDefaultCount;   // 16
  UINT8 Reserved0;           // 17
  UINT16 RefQuestionId;      // 18
  UINT16 Type;               // 20: CONTROL_TYPE
  UINT16 PageIndex;          // 22
  UINT16 TargetPageIndex;    // 24
  UINT8 Reserved1[2];        // 26
  UINT32 Flags;              // 28
  UINT16 HelpToken;          // 32
  UINT16 FrontEndField;      // 34
  UINT16 PositionKey;        // 36
  UINT16 Reserved2;          // 38
  UINT64 Opcode;             // 40: offset in the form package, then its address
  UINT64 Condition;          // 48
  UINT16 DataSizeCopy;       // 56
  UINT16 DataSize;           // 58
  UINT16 PromptToken;        // 60
  UINT8 Reserved3[2];        // 62
};
static_assert(sizeof(CONTROL_RECORD) == 64);
static_assert(offsetof(CONTROL_RECORD, Opcode) == 40);
static_assert(offsetof(CONTROL_RECORD, DataSize) == 58);

constexpr UINTN ControlRecordSize(UINT16 dataSize, UINT8 extraDefaults) {
  return sizeof(CONTROL_RECORD) + 2u * dataSize + static_cast<UINTN>(extraDefaults) * (dataSize + 2u);
}
inline UINTN ControlRecordSize(const CONTROL_RECORD *control) { return ControlRecordSize(control->DataSize, control->ExtraDefaultCount); }
inline UINT8 *ControlMfgDefault(CONTROL_RECORD *control) { return reinterpret_cast<UINT8 *>(control + 1); }
inline UINT8 *ControlStdDefault(CONTROL_RECORD *control) { return ControlMfgDefault(control) + control->DataSize; }
// The i-th extra default: a u16 default store id followed by the value.
inline UINT8 *ControlExtraDefault(CONTROL_RECORD *control, UINTN i) {
  return ControlMfgDefault(control) + 2u * control->DataSize + i * (control->DataSize + 2u);
}

// Variable engine flags.
constexpr UINT32 VARIABLE_FLAG_NEVER_WRITTEN = 0x02;
constexpr UINT32 VARIABLE_FLAG_CACHE_ONLY = 0x04;
constexpr UINT32 VARIABLE_FLAG_EFI_VARSTORE = 0x1000;
constexpr UINT32 VARIABLE_FLAG_NAME_VALUE = 0x2000;

constexpr UINT32 VARIABLE_DEFAULT_ATTRIBUTES = 7;
constexpr UINTN VARIABLE_NAME_CHARS = 40;

// One engine variable.
struct VARIABLE_RECORD {
  EFI_GUID VendorGuid;                 // 0
  CHAR16 Name[VARIABLE_NAME_CHARS];    // 16
  UINT32 Attributes;                   // 96: 0 means 7
  UINT32 VarStoreId;                   // 100
  UINT32 Flags;                        // 104
  UINT16 VarStoreInfo;                 // 108
  UINT8 Reserved0[2];                  // 110
  UINT64 HiiHandle;                    // 112
  UINT16 Size;                         // 120
  UINT8 Reserved1[6];                  // 122
};
static_assert(sizeof(VARIABLE_RECORD) == 128);
static_assert(offsetof(VARIABLE_RECORD, Attributes) == 96);
static_assert(offsetof(VARIABLE_RECORD, HiiHandle) == 112);
static_assert(offsetof(VARIABLE_RECORD, Size) == 120);

// One form-set identity.
struct FORMSET_HANDLE_RECORD {
  EFI_GUID FormSetGuid;
  UINT16 Class;
  UINT16 SubClass;
};
static_assert(sizeof(FORMSET_HANDLE_RECORD) == 20);

// Engine variable indices fixed in the code.
constexpr UINT32 VAR_INDEX_LANGUAGE = 1;
constexpr UINT32 VAR_INDEX_POST_TIMEOUT = 2;
constexpr UINT32 VAR_INDEX_USER_DEFAULTS = 3;
constexpr UINT32 VAR_INDEX_ENGINE_SETUP = 5;
constexpr UINT32 VAR_INDEX_HDD_SECURITY = 6;
constexpr UINT32 VAR_INDEX_BOOT_ORDER = 7;
constexpr UINT32 VAR_INDEX_LEGACY_DEV_ORDER = 8;
constexpr UINT32 VAR_INDEX_LEGACY_GROUP_COUNT = 15;
constexpr UINT32 VAR_INDEX_DYNAMIC_PAGE_COUNT = 18;
constexpr UINT32 VAR_INDEX_DRIVER_ORDER = 23;

// Size of the engine's own record (variable 5).
constexpr UINTN ENGINE_SETUP_RECORD_SIZE = 81;
// Size of the post progress-bar record.
constexpr UINTN PROGRESS_BAR_RECORD_SIZE = 80;

// Where the tables start. The page model replaces the working pointers with
// its own growable tables; the stored ones always point into the section.
extern VOID *gSetupDataSection;          // the section data as read (owns the memory)
extern UINT8 *gSetupData;                // start of the setup data
extern UINTN gSetupDataSize;             // bytes from gSetupData to the section's end
extern SCREEN_STRING_RECORD *gScreenStrings;
extern OFFSET_TABLE *gPageTable;
extern OFFSET_TABLE *gStoredPageTable;
extern UINT8 *gPageBase;                 // page offsets are relative to this
extern UINT8 *gStoredPageBase;
extern UINT8 *gControlArea;
extern UINT8 *gStoredControlArea;
extern OFFSET_TABLE *gVariableTable;
extern OFFSET_TABLE *gStoredVariableTable;
extern UINT8 *gFormPackageLengths;
extern UINTN gFormPackageLengthsSize;
extern OFFSET_TABLE *gSpecialControlTable;
extern OFFSET_TABLE *gFormSetHandleTable;
extern FORMSET_HANDLE_RECORD *gFormSetHandleRecords;
extern FORMSET_HANDLE_RECORD *gStoredFormSetHandleRecords;
extern VOID *gProgressBarRecord;

// Finds the setup-data section in the image's own firmware file.
EFI_STATUS LoadSetupDataSection(EFI_HANDLE ImageHandle);

// Checks the loaded setup data against its size and sets the table globals.
// A table that does not fit the section gives EFI_VOLUME_CORRUPTED and leaves
// the globals unset.
EFI_STATUS MapSetupData();

// Checks that a setup-data block of the given size is well formed: every table,
// record and tail lies inside it.
EFI_STATUS ValidateSetupData(const UINT8 *data, UINTN size);

// Releases the section and clears every table global.
VOID FreeSetupData();

EFI_STATUS GetPageRecord(UINTN PageIndex, PAGE_RECORD **Record);
BOOLEAN IsModalPage(UINTN PageIndex);

// Number of engine variables, and the record of one (null past the end).
UINT32 GetVariableCount();
VARIABLE_RECORD *GetVariableRecord(UINT32 Index);
