#include "gui/pages/features/user_profile.h"

#include "engine/engine_globals.h"
#include "engine/forms/conditions.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/page_model.h"
#include "engine/forms/page_tables.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "engine/strings/engine_strings.h"
#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/property_ids.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/features/usb_files.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_display.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/ifr.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/system_table.h"

WidgetNode *ProfilePageRoot = nullptr;
SETUP_PROFILE_SERIALIZER ProfileSerializer = nullptr;
CHAR16 ProfileDirectory[DIRECTORY_PATH_CHARS] = {};

namespace {

enum : UINT32 {
  K_ROOT = PROFILE_KEY_ROOT,
  K_BACKGROUND,
  K_INTRO,
  K_LOGO,
  K_BANNER,
  K_FLASH_ICON,
  K_FLASH,
  K_MODEL,
  K_VERSION,
  K_DATE,
  K_PATH,
  K_DRIVE_LABEL,
  K_FOLDER_LABEL,
  K_DRIVE_AREA,
  K_FOLDER_AREA,
  K_DRIVES,
  K_FILES,
  K_HELP_PANEL,
  K_HELP_ICON,
  K_HELP_TITLE,
  K_HELP_KEYS,
  K_EXIT_AREA,
  K_EXIT,
};
constexpr UINT32 N(UINT32 Key) { return Key - PROFILE_KEY_ROOT + PROFILE_NODE_ROOT; }

// The board's model, version and date as the page shows them.
constexpr const CHAR8 *PROFILE_BOARD_MODEL = "SIM-DESK";
constexpr UINTN ROW_CHARS = 400;
constexpr UINTN MESSAGE_CHARS = 100;
constexpr UINT32 CONTROL_SHIFT_BITS = 0x08 | 0x04;  // the right and left Ctrl keys
// The pages whose questions the export leaves out.
constexpr UINT16 EXCLUDED_EXPORT_FORM_IDS[] = {10075, 10005, 10074, 10039, 10025, 10022, 10023,
                                               10024, 10254, 10270, 10026, 10027, 10483};
constexpr UINT32 PAGE_FLAG_NOT_EXPORTED = 0x20;

WidgetNode *ProfileNodes = nullptr;
DirectoryListing *ProfileListing = nullptr;

const CHAR16 *const PROFILE_FILTERS[2] = {u".cmo", u".CMO"};

UINT32 ProfileKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case K_ROOT: return ITEM_KIND_PROFILE_PAGE;
    case K_DRIVES:
    case K_FILES: return ITEM_KIND_CALLBACK_LIST_2;
    case K_EXIT: return 65557;
    case K_BACKGROUND:
    case K_LOGO:
    case K_BANNER:
    case K_FLASH_ICON:
    case K_DRIVE_AREA:
    case K_FOLDER_AREA:
    case K_HELP_PANEL:
    case K_HELP_ICON:
    case K_EXIT_AREA: return 0;
    default: return 65555;  // the texts
  }
}

CHAR16 *CopyText(const CHAR16 *Text) {
  const UINTN length = Text != nullptr ? StrLength(Text) : 0;
  auto *copy = static_cast<CHAR16 *>(AllocZeroPool((length + 1) * sizeof(CHAR16)));
  if (copy != nullptr && length != 0) CopyBytes(copy, Text, length * sizeof(CHAR16));
  return copy;
}

VOID ProfileMessage(UINT16 TitleId, const CHAR16 *Text) {
  UINT8 answer = 0;
  TraceFailure("the profile page's message", ShowMessageBoxWithText(TitleId, Text, MESSAGE_BOX_OK, &answer));
}
VOID ProfileMessageById(UINT16 TitleId, UINT16 TextId) {
  UINT8 answer = 0;
  TraceFailure("the profile page's message", ShowMessageBoxById(TitleId, TextId, MESSAGE_BOX_OK, &answer));
}
// TRUE when the user answered Yes.
BOOLEAN ProfileQuestion(UINT16 TitleId, UINT16 TextId) {
  UINT8 answer = 1;
  TraceFailure("the profile page's question", ShowMessageBoxById(TitleId, TextId, MESSAGE_BOX_YES_NO, &answer));
  return answer == 0;
}

VOID SetPathLine() {
  CHAR16 *label = GetHiiString(ENGINE_STRING_HANDLE, STR_PROFILE_PATH_LABEL, nullptr);
  CHAR16 line[DIRECTORY_PATH_CHARS + 16];
  FormatText(line, sizeof line / sizeof line[0], u"%s%s", label != nullptr ? label : u"", ProfileDirectory);
  FreeAndClear(&label);
  if (SetStringAllLanguages(ENGINE_STRING_HANDLE, STR_PROFILE_PATH, line) == INVALID_STRING_TOKEN) TraceFailure("the profile page's path line", EFI_OUT_OF_RESOURCES);
}

VOID SetLabelledText(UINT16 Token, UINT16 Label, const CHAR16 *Format, const CHAR8 *A, const CHAR8 *B) {
  CHAR16 *label = GetHiiString(ENGINE_STRING_HANDLE, Label, nullptr);
  CHAR16 text[64];
  FormatText(text, sizeof text / sizeof text[0], Format, label != nullptr ? label : u"", A, B);
  FreeAndClear(&label);
  if (SetStringAllLanguages(ENGINE_STRING_HANDLE, Token, text) == INVALID_STRING_TOKEN) TraceFailure("a text of the profile page", EFI_OUT_OF_RESOURCES);
}

VOID FreeProfileTree() {
  if (ProfileNodes == nullptr) return;
  if (ShownPageNode == ProfilePageRoot) ShownPageNode = nullptr;
  if (ShownPageItem == ItemOf(ProfilePageRoot)) ShownPageItem = nullptr;
  DetachPageWidgets(ProfilePageRoot);
  constexpr INT32 LISTS[] = {static_cast<INT32>(PROFILE_NODE_DRIVES), static_cast<INT32>(PROFILE_NODE_FILES)};
  for (INT32 id : LISTS)
    SetListRows(CallbackListOf(ItemOf(FindNodeById(ProfilePageRoot, id))), nullptr, 0, nullptr);
  FreePageTree(ProfilePageRoot);
  HeapFree(ProfileNodes);
  ProfileNodes = nullptr;
  ProfilePageRoot = nullptr;
}

// A file of the current folder: the folder and the name, or FALSE when it
// would not fit.
BOOLEAN ProfilePath(CHAR16 *Out, const CHAR16 *Name, const CHAR16 *Suffix) {
  CHAR16 file[DIRECTORY_PATH_CHARS];
  FormatText(file, DIRECTORY_PATH_CHARS, u"%s%s", Name, Suffix);
  return !EFI_ERROR(JoinFilePath(Out, ProfileDirectory, file));
}

// A new empty file at Path (one there before is deleted first, so nothing of
// it stays); null when it cannot be made.
EFI_FILE_PROTOCOL *CreateEmptyFile(const CHAR16 *Path) {
  constexpr UINT64 MODE = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
  EFI_FILE_PROTOCOL *old = OpenVolumeFile(&gVolumeList, Path, MODE);
  if (old != nullptr) {
    EFI_STATUS status = old->Delete(old);  // closes the file too
    if (status != EFI_SUCCESS) return nullptr;
  }
  return OpenVolumeFile(&gVolumeList, Path, MODE);
}

// Writes the bytes to a new file at Path; FALSE (and the NTFS message) when
// the file cannot be made, FALSE when the bytes are not all written.
BOOLEAN WriteNewFile(const CHAR16 *Path, VOID *Data, UINTN Size, BOOLEAN *Created) {
  *Created = FALSE;
  EFI_FILE_PROTOCOL *file = CreateEmptyFile(Path);
  if (file == nullptr) {
    UINT8 answer = 0;
    TraceFailure("the profile page's message",
                 ShowMessageBoxText(const_cast<CHAR16 *>(u"ZORV User Profile"),
                                    const_cast<CHAR16 *>(u"USB flash drive with NTFS format is not supported."), MESSAGE_BOX_OK, &answer));
    return FALSE;
  }
  *Created = TRUE;
  UINTN written = 0;
  VOID *buffer = Data;
  (VOID)WriteWholeFile(file, &buffer, &written, Size);  // the count is also in written
  EFI_STATUS closed = file->Close(file);
  if (EFI_ERROR(closed)) TraceFailure("closing a profile file", closed);
  return Size != 0 && written == Size;
}

VOID ShowSavedMessage(const CHAR16 *Path) {
  CHAR16 text[MESSAGE_CHARS];
  FormatText(text, MESSAGE_CHARS, u"BIOS settings saved: %s", Path);
  ProfileMessage(STR_PROFILE_SAVED, text);
}

// Asks for a name; FALSE for an empty answer or a name that is no file name
// (which is said).
BOOLEAN AskProfileName(UINT16 PromptId, CHAR16 *Name) {
  ZeroBytes(Name, (PROFILE_NAME_CHARS + 1) * sizeof(CHAR16));
  (VOID)ShowTextInputDialog(ENGINE_STRING_HANDLE, STR_PROFILE_TITLE, PromptId, Name, PROFILE_NAME_CHARS);  // always null
  Name[PROFILE_NAME_CHARS] = 0;
  if (Name[0] == 0) return FALSE;
  if (IsProfileFileName(Name)) return TRUE;
  UINT8 answer = 0;
  TraceFailure("the profile page's message",
               ShowMessageBoxText(const_cast<CHAR16 *>(u"ZORV User Profile"),
                                  const_cast<CHAR16 *>(u"A file name cannot hold \\ / : or control characters."), MESSAGE_BOX_OK,
                                  &answer));
  return FALSE;
}

// ---- the export ------------------------------------------------------------

BOOLEAN IsExportedPage(const PAGE_RECORD *Page) {
  if ((Page->Flags & PAGE_FLAG_NOT_EXPORTED) != 0 || !IsShownPageOfFormSet(Page, BOARD_FORM_SET_GUID)) return FALSE;
  for (UINT16 form : EXCLUDED_EXPORT_FORM_IDS)
    if (Page->FormId == form) return FALSE;
  return TRUE;
}


// The question's current value as text (a pool string).
CHAR16 *ValueText(CONTROL_RECORD *Control) {
  const UINT8 *op = ControlOpcode(Control);
  const UINTN offset = GetIfrVarOffset(op);
  UINTN width = GetIfrStorageWidth(op);
  switch (Control->Type) {
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX: {
      EFI_HII_HANDLE handle = ControlHiiHandle(Control);
      UINT16 *tokens = nullptr;
      UINT64 *values = nullptr;
      UINT16 count = 0;
      CHAR16 *text = nullptr;
      if (!EFI_ERROR(GetOptionList(Control, &handle, &tokens, &values, &count, nullptr, nullptr))) {
        const UINT16 index = FindOptionIndex(Control, values, count);
        if (tokens != nullptr && index < count && tokens[index] != 0xFFFF) text = GetHiiString(handle, tokens[index], nullptr);
      }
      FreeAndClear(&tokens);
      FreeAndClear(&values);
      return text != nullptr ? text : CopyText(u"");
    }
    case CONTROL_TYPE_NUMERIC: {
      if (width > 8) width = 8;
      UINT8 bytes[8] = {};
      if (EFI_ERROR(ReadCachedValue(Control->VariableIndex, offset, width, bytes, 0))) return CopyText(u"");
      UINT64 value = 0;
      for (UINTN i = 0; i < width; ++i) value |= static_cast<UINT64>(bytes[i]) << (8 * i);
      const UINT8 display = op[0] == EFI_IFR_NUMERIC_OP ? (IfrU8(op, offsetof(EFI_IFR_NUMERIC, Flags)) & 0x30) : 0x20;
      auto *text = static_cast<CHAR16 *>(AllocZeroPool(21 * sizeof(CHAR16)));
      if (text == nullptr) return nullptr;
      if (display == 0x20) {
        FormatText(text, 21, u"%lx", value);
      } else if (display == 0x10) {
        // Unsigned decimal, all 64 bits of it.
        CHAR16 digits[21];
        UINTN n = 0;
        do {
          digits[n++] = static_cast<CHAR16>(u'0' + value % 10);
          value /= 10;
        } while (value != 0);
        for (UINTN i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        text[n] = 0;
      } else {
        // Signed: the stored width's sign bit carried into the 64 bits.
        if (width != 0 && width < 8 && (value >> (8 * width - 1)) != 0) value |= ~0ull << (8 * width);
        FormatText(text, 21, u"%ld", static_cast<INT64>(value));
      }
      return text;
    }
    default: {
      // A string: its storage rounded down to whole characters and an end.
      const UINTN chars = width / sizeof(CHAR16);
      auto *text = static_cast<CHAR16 *>(AllocZeroPool((chars + 1) * sizeof(CHAR16)));
      if (text != nullptr && chars != 0 && EFI_ERROR(ReadCachedValue(Control->VariableIndex, offset, chars * sizeof(CHAR16), text, 0)))
        text[0] = 0;
      return text;
    }
  }
}


// Appends Text to the growing export (*Text of *Chars characters in a
// buffer of *Room); FALSE when memory runs out.
BOOLEAN Append(CHAR16 **Text, UINTN *Chars, UINTN *Room, const CHAR16 *More) {
  const UINTN n = StrLength(More);
  if (*Chars + n + 1 > *Room) {
    UINTN room = *Room == 0 ? 1024 : *Room;
    while (*Chars + n + 1 > room) room *= 2;
    auto *grown = static_cast<CHAR16 *>(AllocZeroPool(room * sizeof(CHAR16)));
    if (grown == nullptr) return FALSE;
    if (*Text != nullptr) CopyBytes(grown, *Text, *Chars * sizeof(CHAR16));
    FreeAndClear(Text);
    *Text = grown;
    *Room = room;
  }
  CopyBytes(*Text + *Chars, More, n * sizeof(CHAR16));
  *Chars += n;
  (*Text)[*Chars] = 0;
  return TRUE;
}

}  // namespace

// ---- the page --------------------------------------------------------------

const PageLayoutRecord ProfilePageRecords[PROFILE_PAGE_RECORDS] = {
    {OnProfileSaveKey, 0, 0, LAYOUT_PAGE_CONTAINER, 0, K_ROOT, N(K_ROOT)},
    {nullptr, 0, 0, LAYOUT_IMAGE, K_ROOT, K_BACKGROUND, N(K_BACKGROUND)},
    {nullptr, 0, 0, LAYOUT_IMAGE, K_ROOT, K_LOGO, N(K_LOGO)},
    {nullptr, 0, 0, LAYOUT_IMAGE, K_ROOT, K_BANNER, N(K_BANNER)},
    {nullptr, STR_PROFILE_INTRO, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_INTRO, N(K_INTRO)},
    {nullptr, 0, 0, LAYOUT_IMAGE, K_ROOT, K_FLASH_ICON, N(K_FLASH_ICON)},
    {nullptr, STR_PROFILE_FLASH, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_FLASH, N(K_FLASH)},
    {nullptr, STR_PROFILE_MODEL, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_MODEL, N(K_MODEL)},
    {nullptr, STR_PROFILE_VERSION, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_VERSION, N(K_VERSION)},
    {nullptr, STR_PROFILE_DATE, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_DATE, N(K_DATE)},
    {nullptr, STR_PROFILE_PATH, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_PATH, N(K_PATH)},
    {nullptr, STR_PROFILE_DRIVE, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_DRIVE_LABEL, N(K_DRIVE_LABEL)},
    {nullptr, STR_PROFILE_FOLDER, BOUND_TEXT, LAYOUT_TEXT, K_ROOT, K_FOLDER_LABEL, N(K_FOLDER_LABEL)},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, K_ROOT, K_DRIVE_AREA, N(K_DRIVE_AREA)},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, K_ROOT, K_FOLDER_AREA, N(K_FOLDER_AREA)},
    {nullptr, 0, BOUND_OPTION_TEXT, LAYOUT_OPTION_LIST, K_DRIVE_AREA, K_DRIVES, N(K_DRIVES)},
    {nullptr, 0, BOUND_OPTION_TEXT, LAYOUT_OPTION_LIST, K_FOLDER_AREA, K_FILES, N(K_FILES)},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, K_ROOT, K_HELP_PANEL, N(K_HELP_PANEL)},
    {nullptr, 0, 0, LAYOUT_IMAGE, K_HELP_PANEL, K_HELP_ICON, N(K_HELP_ICON)},
    {nullptr, STR_PROFILE_HELP, BOUND_TEXT, LAYOUT_TEXT, K_HELP_PANEL, K_HELP_TITLE, N(K_HELP_TITLE)},
    {nullptr, STR_PROFILE_KEYS, BOUND_TEXT, LAYOUT_TEXT, K_HELP_PANEL, K_HELP_KEYS, N(K_HELP_KEYS)},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, K_ROOT, K_EXIT_AREA, N(K_EXIT_AREA)},
    {OnProfilePageExit, STR_PROFILE_EXIT, BOUND_TEXT, LAYOUT_BUTTON, K_EXIT_AREA, K_EXIT, N(K_EXIT)},
};

#define PLACE(K, X, Y, W, H) \
  PROPERTY(N(K), PROP_X, X), PROPERTY(N(K), PROP_Y, Y), PROPERTY(N(K), PROP_WIDTH, W), PROPERTY(N(K), PROP_HEIGHT, H)
#define AREA(K, X, Y, W, H, COLOUR) PLACE(K, X, Y, W, H), PROPERTY(N(K), PROP_BACKGROUND_COLOR, COLOUR), END_BLOCK(N(K))
#define TEXT(K, X, Y, W, H, SIZE) \
  PLACE(K, X, Y, W, H), PROPERTY(N(K), PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(N(K), PROP_FONT_SIZE, SIZE), END_BLOCK(N(K))
#define LIST(K, W, H) \
  PLACE(K, 0, 0, W, H), PROPERTY(N(K), PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(N(K), PROP_FONT_SIZE, 14), END_BLOCK(N(K))

const LayoutPropertyRecord ProfilePageProperties[] = {
    AREA(K_ROOT, 0, 0, 1024, 768, 0xFF2B2C2D),
    AREA(K_BACKGROUND, 0, 0, 1024, 768, 0xFF2B2C2D),
    AREA(K_LOGO, 19, 15, 67, 14, 0x00000001),
    AREA(K_BANNER, 105, 14, 360, 19, 0x00000001),
    TEXT(K_INTRO, 47, 70, 960, 24, 14),
    AREA(K_FLASH_ICON, 47, 108, 17, 17, 0x00000001),
    TEXT(K_FLASH, 69, 110, 900, 20, 14),
    TEXT(K_MODEL, 105, 135, 250, 20, 14),
    TEXT(K_VERSION, 365, 135, 440, 20, 14),
    TEXT(K_DATE, 818, 135, 200, 20, 14),
    TEXT(K_PATH, 47, 175, 960, 20, 14),
    TEXT(K_DRIVE_LABEL, 80, 206, 200, 20, 14),
    TEXT(K_FOLDER_LABEL, 315, 206, 200, 20, 14),
    AREA(K_DRIVE_AREA, 90, 230, 230, 180, 0x00000001),
    AREA(K_FOLDER_AREA, 320, 230, 660, 300, 0x00000001),
    LIST(K_DRIVES, 180, 180),
    LIST(K_FILES, 660, 300),
    AREA(K_HELP_PANEL, 40, 585, 940, 105, 0x00000001),
    AREA(K_HELP_ICON, 4, 5, 26, 26, 0x00000001),
    TEXT(K_HELP_TITLE, 35, 9, 900, 20, 15),
    TEXT(K_HELP_KEYS, 35, 34, 900, 66, 14),
    AREA(K_EXIT_AREA, 860, 30, 120, 35, 0x00000001),
    PLACE(K_EXIT, 0, 0, 120, 35),
    DIALOG_BUTTON_LOOK(N(K_EXIT)),
    END_BLOCK(N(K_EXIT)),
    END_TABLE(),
};
const UINT32 ProfilePagePropertyCount = sizeof(ProfilePageProperties) / sizeof(ProfilePageProperties[0]);

#undef PLACE
#undef AREA
#undef TEXT
#undef LIST

BOOLEAN IsProfileFileName(const CHAR16 *Name) {
  if (Name == nullptr || Name[0] == 0) return FALSE;
  UINTN length = 0;
  for (; Name[length] != 0; ++length) {
    if (length >= PROFILE_NAME_CHARS) return FALSE;
    const CHAR16 c = Name[length];
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20 || c == 0x7F) return FALSE;
  }
  return TRUE;
}

VOID BuildProfilePage() {
  FreeProfileTree();
  if (gVolumeList.usbCount != 0 && gVolumeList.usbIndex != nullptr)
    TraceFailure("the profile page's folder", SetVolumePath(ProfileDirectory, gVolumeList.usbIndex[0]));
  SetPathLine();
  EFI_STATUS status = BuildPageFromTables(ProfilePageRecords, PROFILE_PAGE_RECORDS, ProfilePageProperties, ProfileKind, &ProfileNodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the profile page", status);
    return;
  }
  ProfilePageRoot = &ProfileNodes[0];
  for (UINT32 i = 0; i < PROFILE_PAGE_RECORDS; ++i) {
    WidgetNode &n = ProfileNodes[i];
    n.SubStyle = 202;
    n.UpdateLevel = NODE_UPDATE_OPTIONS;
    if (ProfilePageRecords[i].Handler != nullptr) n.Clickable = 1;
    if (n.LayoutKey == (INT32)K_DRIVES) GiveListProvider(&n, OnProfileDriveChosen);
    if (n.LayoutKey == (INT32)K_FILES) GiveListProvider(&n, OnProfileLoad);
  }
  SetLabelledText(STR_PROFILE_MODEL, STR_PROFILE_MODEL_LABEL, u"%s %a%a", PROFILE_BOARD_MODEL, "");
  SetLabelledText(STR_PROFILE_VERSION, STR_PROFILE_VERSION_LABEL, u"%s %a%a", "04", "09");
  SetLabelledText(STR_PROFILE_DATE, STR_PROFILE_DATE_LABEL, u"%s%a%a", "08/24/2018", "");
  FillProfileFileList();
}

VOID FillProfileFileList() {
  FreeDirectoryListing(&ProfileListing);
  ProfileListing = ListDirectory(&gVolumeList, ProfileDirectory, PROFILE_FILTERS, 2);
  WidgetNode *files = ProfilePageRoot != nullptr ? FindNodeById(ProfilePageRoot, PROFILE_NODE_FILES) : nullptr;
  if (files == nullptr) return;
  RaiseUpdateLevel(files, NODE_UPDATE_REBUILD);
  if (files->Widget == nullptr) return;
  SetPathLine();
  RefreshNodeText(ProfilePageRoot);
  ApplyNodeUpdates(ProfilePageRoot);
  ShowPage(ProfilePageRoot, ItemOf(files));
}

VOID OnProfileDriveChosen(NodeItem *Item, INT32 *Code) {
  if (Code == nullptr) return;
  if (*Code == -1) {
    const UINT16 count = gVolumeList.usbCount < 0xFFFF ? static_cast<UINT16>(gVolumeList.usbCount) : 0xFFFF;
    CHAR16 **rows = count != 0 ? static_cast<CHAR16 **>(AllocZeroPool(count * sizeof(CHAR16 *))) : nullptr;
    UINT16 kept = 0;
    for (UINT16 i = 0; rows != nullptr && gVolumeList.usbNames != nullptr && i < count; ++i) {
      CHAR16 *copy = CopyText(gVolumeList.usbNames[i]);
      if (copy == nullptr) break;  // out of memory: the rows before it
      rows[kept++] = copy;
    }
    SetListRows(CallbackListOf(Item), rows, kept, nullptr);
    return;
  }
  if (*Code < 0 || static_cast<UINT64>(*Code) >= gVolumeList.usbCount || gVolumeList.usbIndex == nullptr) return;
  TraceFailure("the profile page's folder", SetVolumePath(ProfileDirectory, gVolumeList.usbIndex[*Code]));
  FillProfileFileList();
}

VOID OnProfileLoad(NodeItem *Item, INT32 *Code) {
  if (Code == nullptr) return;
  if (*Code == -1) {
    const UINT16 count = ProfileListing != nullptr && ProfileListing->count < 0xFFFF ? static_cast<UINT16>(ProfileListing->count) : 0;
    CHAR16 **rows = count != 0 ? static_cast<CHAR16 **>(AllocZeroPool(count * sizeof(CHAR16 *))) : nullptr;
    UINT16 kept = 0;
    for (UINT16 i = 0; rows != nullptr && i < count; ++i) {
      const EFI_TIME &t = ProfileListing->modificationTimes[i];
      CHAR16 date[32], row[ROW_CHARS];
      FormatText(date, 32, u"%02d/%02d/%d %02d:%02d", (INT32)t.Month, (INT32)t.Day, (INT32)t.Year, (INT32)t.Hour, (INT32)t.Minute);
      if (ProfileListing->isDirectory[i] != 0)
        FormatText(row, ROW_CHARS, u"%s          %s        %s", date, u"<DIR>", ProfileListing->names[i]);
      else
        FormatText(row, ROW_CHARS, u"%s     %10d        %s", date, static_cast<UINT32>(ProfileListing->sizes[i]), ProfileListing->names[i]);
      CHAR16 *copy = CopyText(row);
      if (copy == nullptr) break;  // out of memory: the rows before it
      rows[kept++] = copy;
    }
    SetListRows(CallbackListOf(Item), rows, kept, nullptr);
    return;
  }
  if (*Code < 0 || ProfileListing == nullptr || static_cast<UINT64>(*Code) >= ProfileListing->count) return;
  const UINT64 row = static_cast<UINT64>(*Code);
  if (ProfileListing->isDirectory[row] != 0) {
    if (EFI_ERROR(EnterDirectory(ProfileDirectory, ProfileListing->names[row]))) return;  // too deep: the folder stays
    FillProfileFileList();
    return;
  }
  CHAR16 path[DIRECTORY_PATH_CHARS];
  if (EFI_ERROR(JoinFilePath(path, ProfileDirectory, ProfileListing->names[row]))) return;
  if (!ProfileQuestion(STR_PROFILE_TITLE, STR_PROFILE_LOAD_ASK)) return;
  TraceFailure("loading a profile", LoadProfileFile(path));
}

EFI_STATUS LoadProfileFile(const CHAR16 *Path) {
  EFI_FILE_PROTOCOL *file = OpenVolumeFile(&gVolumeList, Path, EFI_FILE_MODE_READ);
  if (file == nullptr) return EFI_LOAD_ERROR;
  VOID *data = nullptr;
  UINTN size = 0;
  if (ReadWholeFile(file, &data, &size, 0) == 0 || data == nullptr) {
    ProfileMessageById(STR_PROFILE_TITLE, STR_PROFILE_READ_FAILED);
  } else {
    UINT64 bytes = size;
    VOID *buffer = data;
    const INT64 result = ProfileSerializer != nullptr ? ProfileSerializer(0, &bytes, &buffer) : 1;
    switch (result) {
      case 0: ProfileMessageById(STR_PROFILE_TITLE, STR_PROFILE_LOADED); break;
      case -1: ProfileMessage(STR_PROFILE_TITLE, u"ZORV User Profile failed to load the profile. \n(File has been damaged)"); break;
      case -2: ProfileMessage(STR_PROFILE_TITLE, u"ZORV User Profile failed to load the profile. \n(File is not for this platform)"); break;
      case -3: ProfileMessage(STR_PROFILE_TITLE, u"ZORV User Profile failed to load the profile. \n(File is not for this CPU family)"); break;
      case -4:
        ProfileMessage(STR_PROFILE_TITLE, u"ZORV User Profile failed to load the profile. \n(File is not for this control version)");
        break;
      default: ProfileMessageById(STR_PROFILE_TITLE, STR_PROFILE_LOAD_FAILED); break;
    }
    if (result == 0 && ProfilePageRoot != nullptr) RefreshNodeText(ProfilePageRoot);
  }
  FreeAndClear(&data);
  EFI_STATUS closed = file->Close(file);
  if (EFI_ERROR(closed)) TraceFailure("closing a profile", closed);
  return EFI_SUCCESS;
}

BOOLEAN SaveProfileAs(const CHAR16 *Name) {
  CHAR16 path[DIRECTORY_PATH_CHARS];
  if (!IsProfileFileName(Name) || !ProfilePath(path, Name, u".CMO") || ProfileSerializer == nullptr) return FALSE;
  UINT64 size = 0;
  VOID *buffer = nullptr;
  (VOID)ProfileSerializer(1, &size, &buffer);  // its result is not read: the size says
  BOOLEAN created = FALSE;
  const BOOLEAN written = buffer != nullptr && size != 0 && WriteNewFile(path, buffer, static_cast<UINTN>(size), &created);
  if (written) ShowSavedMessage(path);
  else if (created || buffer == nullptr || size == 0) ProfileMessageById(STR_PROFILE_TITLE, STR_PROFILE_SAVE_FAILED);
  FillProfileFileList();
  return written;
}

CHAR16 *BuildSettingsText(UINTN *Chars) {
  if (Chars == nullptr) return nullptr;
  *Chars = 0;
  CHAR16 *text = nullptr;
  UINTN room = 0;
  EFI_TIME now{};
  EFI_STATUS status = gSupportRT != nullptr ? gSupportRT->GetTime(&now, nullptr) : EFI_NOT_READY;
  if (EFI_ERROR(status)) TraceFailure("the export's time", status);  // the stamp then shows zeros
  CHAR16 head[40];
  FormatText(head, 40, u"\xFEFF[%02d/%02d/%02d %02d:%02d:%02d]\r\n", (INT32)now.Year, (INT32)now.Month, (INT32)now.Day, (INT32)now.Hour,
             (INT32)now.Minute, (INT32)now.Second);
  if (!Append(&text, Chars, &room, head)) return nullptr;
  UINTN lines = 0;
  const UINT32 pages = gPageTable != nullptr ? gPageTable->Count : 0;
  for (UINT32 p = 0; p < pages; ++p) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(p, &page)) || page == nullptr || !IsExportedPage(page)) continue;
    for (UINT32 c = 0; c < page->ControlCount; ++c) {
      auto *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[c]);
      if (!IsListedSettingControl(control)) continue;
      CHAR16 *prompt = SettingPromptText(control);
      CHAR16 *value = ValueText(control);
      CHAR16 *plain = value != nullptr ? StripColorEscapes(value) : nullptr;
      BOOLEAN ok = prompt != nullptr && plain != nullptr;
      ok = ok && Append(&text, Chars, &room, prompt) && Append(&text, Chars, &room, u" [") && Append(&text, Chars, &room, plain) &&
           Append(&text, Chars, &room, u"]\r\n");
      FreeAndClear(&prompt);
      FreeAndClear(&value);
      FreeAndClear(&plain);
      if (!ok) {
        FreeAndClear(&text);
        *Chars = 0;
        return nullptr;
      }
      ++lines;
    }
  }
  if (lines == 0) {
    FreeAndClear(&text);
    *Chars = 0;
  }
  return text;
}

BOOLEAN ExportSettingsAs(const CHAR16 *Name) {
  CHAR16 path[DIRECTORY_PATH_CHARS];
  if (!IsProfileFileName(Name) || !ProfilePath(path, Name, u"_setting.txt")) return FALSE;
  UINTN chars = 0;
  CHAR16 *text = BuildSettingsText(&chars);
  if (text == nullptr) return FALSE;
  BOOLEAN created = FALSE;
  const BOOLEAN written = WriteNewFile(path, text, chars * sizeof(CHAR16), &created);
  if (written) ShowSavedMessage(path);
  FreeAndClear(&text);
  FillProfileFileList();
  return written;
}

VOID OnProfileSaveKey(NodeItem *Item) {
  (VOID)Item;
  CInputManager *input = GetInputManager();
  if (input == nullptr) return;
  const KEY_CODE_RECORD key = input->KeyData;
  if (key.ScanCode == SCAN_ESC) {
    ConfirmLeaveProfilePage();
    return;
  }
  if (key.ScanCode != SCAN_F2) return;
  CHAR16 name[PROFILE_NAME_CHARS + 1];
  if ((key.ShiftState & CONTROL_SHIFT_BITS) != 0) {
    if (AskProfileName(STR_PROFILE_EXPORT_ASK, name)) (VOID)ExportSettingsAs(name);  // the outcome was shown
  } else {
    if (AskProfileName(STR_PROFILE_SAVE_ASK, name)) (VOID)SaveProfileAs(name);  // the outcome was shown
  }
}

VOID OnProfilePageExit(NodeItem *Item) {
  (VOID)Item;
  ConfirmLeaveProfilePage();
}

VOID ConfirmLeaveProfilePage() {
  if (!ProfileQuestion(STR_PROFILE_LEAVE_ASK, STR_PROFILE_LEAVE_TEXT)) return;
  if (CInputManager *input = GetInputManager()) input->QuitModalLoop = 1;
}

EFI_STATUS LaunchUserProfilePage(SETUP_PROFILE_SERIALIZER Serializer) {
  if (EFI_ERROR(ListVolumes()) || gVolumeList.usbCount == 0) {
    (VOID)FreeVolumeList();  // always EFI_SUCCESS
    UINT8 answer = 0;
    TraceFailure("the profile page's message",
                 ShowMessageBoxText(const_cast<CHAR16 *>(u"Unable to launch ZORV User Profile"),
                                    const_cast<CHAR16 *>(u"Please ensure that USB flash drive with corresponding \nfiles is plugged in, and try again."),
                                    MESSAGE_BOX_OK, &answer));
    return EFI_LOAD_ERROR;
  }
  CInputManager *input = GetInputManager();
  if (input == nullptr) return EFI_NOT_READY;
  WidgetNode *previousPage = ShownPageNode;
  NodeItem *previousItem = Session.ReturnItem;
  WidgetNode *previousReturn = Session.ReturnPage;
  ProfileSerializer = Serializer;
  BuildProfilePage();
  if (ProfilePageRoot == nullptr) return EFI_OUT_OF_RESOURCES;
  Session.ReturnPage = ProfilePageRoot;
  Session.ReturnItem = nullptr;
  ShowPage(ProfilePageRoot, nullptr);
  input->QuitModalLoop = 0;
  input->RunModalLoop();
  input->QuitModalLoop = 0;
  Session.ReturnPage = previousReturn;
  Session.ReturnItem = previousItem;
  ShowPage(previousPage, previousItem);
  ReleaseProfilePage();  // built anew at the next launch
  (VOID)FreeVolumeList();  // always EFI_SUCCESS
  return EFI_SUCCESS;
}

VOID ReleaseProfilePage() {
  FreeProfileTree();
  FreeDirectoryListing(&ProfileListing);
  ProfileSerializer = nullptr;
}
