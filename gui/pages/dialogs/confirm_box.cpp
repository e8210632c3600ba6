#include "gui/pages/dialogs/confirm_box.h"


#include "engine/forms/callbacks.h"
#include "engine/forms/defaults.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "engine/store/variable_cache.h"
#include "gui/framework/property_ids.h"
#include "gui/pages/dialogs/dialog_state.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_upcalls.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gfx/port/heap.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "gui/pages/page_descriptor.h"
#include "gui/framework/controls/option_list.h"
#include "post/services/hdd_security.h"
#include "post/setup_services.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"

WidgetNode *ConfirmPageRoot = nullptr;
UINT32 MessageBoxAnswer = 1;
UINT16 *PendingBootOrder = nullptr;
UINTN PendingBootOrderSize = 0;
UINT8 LastConfirmCode = 0;

namespace {

// Item kinds of the page: the root, and the texts and buttons.
constexpr UINT32 KIND_CONFIRM_TEXT = 65584;
constexpr UINT32 CONFIRM_DIALOG_SLOT = 0;  // the confirm page's slot among the dialog pages

// The confirm page's buttons: their place, then the look every dialog shares.
#define CONFIRM_BUTTON_BLOCK(Node, X)                                                      \
  PROPERTY(Node, PROP_X, X), PROPERTY(Node, PROP_Y, 534), PROPERTY(Node, PROP_WIDTH, 130), \
      PROPERTY(Node, PROP_HEIGHT, 35), DIALOG_BUTTON_LOOK(Node), END_BLOCK(Node)

}  // namespace

const PageLayoutRecord ConfirmPageRecords[CONFIRM_PAGE_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SLIDING_PAGE, 0, CONFIRM_KEY_ROOT, CONFIRM_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_IMAGE, CONFIRM_KEY_ROOT, CONFIRM_KEY_BACKDROP, CONFIRM_NODE_BACKDROP},
    {nullptr, 0, 0, LAYOUT_IMAGE, CONFIRM_KEY_ROOT, CONFIRM_KEY_BAND, CONFIRM_NODE_BAND},
    {nullptr, 0, BOUND_TEXT, LAYOUT_TEXT, CONFIRM_KEY_ROOT, CONFIRM_KEY_TITLE, CONFIRM_NODE_TITLE},
    {nullptr, 0, BOUND_TEXT, LAYOUT_TEXT, CONFIRM_KEY_ROOT, CONFIRM_KEY_TEXT, CONFIRM_NODE_TEXT},
    {OnConfirmBoxResult, STR_OK, BOUND_TEXT, LAYOUT_BUTTON, CONFIRM_KEY_ROOT, CONFIRM_KEY_OK, CONFIRM_NODE_OK},
    {OnDialogResult, STR_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, CONFIRM_KEY_ROOT, CONFIRM_KEY_CANCEL, CONFIRM_NODE_CANCEL},
};

const LayoutPropertyRecord ConfirmPageProperties[] = {
    PROPERTY(CONFIRM_NODE_ROOT, PROP_X, 0),
    PROPERTY(CONFIRM_NODE_ROOT, PROP_Y, 0),
    PROPERTY(CONFIRM_NODE_ROOT, PROP_WIDTH, 1024),
    PROPERTY(CONFIRM_NODE_ROOT, PROP_HEIGHT, 768),
    PROPERTY(CONFIRM_NODE_ROOT, PROP_FILL, 0),
    PROPERTY(CONFIRM_NODE_ROOT, PROP_FRAME, 0),
    END_BLOCK(CONFIRM_NODE_ROOT),
    // The backdrop dims the page below.
    PROPERTY(CONFIRM_NODE_BACKDROP, PROP_X, 0),
    PROPERTY(CONFIRM_NODE_BACKDROP, PROP_Y, 0),
    PROPERTY(CONFIRM_NODE_BACKDROP, PROP_WIDTH, 1024),
    PROPERTY(CONFIRM_NODE_BACKDROP, PROP_HEIGHT, 768),
    PROPERTY(CONFIRM_NODE_BACKDROP, PROP_BACKGROUND_COLOR, 0xFF000000),
    PROPERTY(CONFIRM_NODE_BACKDROP, PROP_ALPHA, 70),
    PROPERTY(CONFIRM_NODE_BACKDROP, PROP_FILL, 1),
    END_BLOCK(CONFIRM_NODE_BACKDROP),
    PROPERTY(CONFIRM_NODE_BAND, PROP_X, 0),
    PROPERTY(CONFIRM_NODE_BAND, PROP_Y, 229),
    PROPERTY(CONFIRM_NODE_BAND, PROP_WIDTH, 1024),
    PROPERTY(CONFIRM_NODE_BAND, PROP_HEIGHT, 350),
    PROPERTY(CONFIRM_NODE_BAND, PROP_BACKGROUND_COLOR, 0xFF2B2C2D),
    PROPERTY(CONFIRM_NODE_BAND, PROP_FILL, 1),
    END_BLOCK(CONFIRM_NODE_BAND),
    PROPERTY(CONFIRM_NODE_TITLE, PROP_X, 225),
    PROPERTY(CONFIRM_NODE_TITLE, PROP_Y, 239),
    PROPERTY(CONFIRM_NODE_TITLE, PROP_WIDTH, 600),
    PROPERTY(CONFIRM_NODE_TITLE, PROP_HEIGHT, 30),
    PROPERTY(CONFIRM_NODE_TITLE, PROP_FOREGROUND_COLOR, 0xFFFFFFFF),
    PROPERTY(CONFIRM_NODE_TITLE, PROP_FONT_SIZE, 18),
    END_BLOCK(CONFIRM_NODE_TITLE),
    PROPERTY(CONFIRM_NODE_TEXT, PROP_X, 225),
    PROPERTY(CONFIRM_NODE_TEXT, PROP_Y, 279),
    PROPERTY(CONFIRM_NODE_TEXT, PROP_WIDTH, 600),
    // Down to just above the buttons: the general help's fourteen lines fit
    // in the board's font.
    PROPERTY(CONFIRM_NODE_TEXT, PROP_HEIGHT, 254),
    PROPERTY(CONFIRM_NODE_TEXT, PROP_FOREGROUND_COLOR, 0xFFFFFFFF),
    PROPERTY(CONFIRM_NODE_TEXT, PROP_FONT_SIZE, 14),
    END_BLOCK(CONFIRM_NODE_TEXT),
    CONFIRM_BUTTON_BLOCK(CONFIRM_NODE_OK, CONFIRM_OK_X),
    CONFIRM_BUTTON_BLOCK(CONFIRM_NODE_CANCEL, 660),
    END_TABLE(),
};
const UINT32 ConfirmPagePropertyCount = sizeof(ConfirmPageProperties) / sizeof(ConfirmPageProperties[0]);

namespace {

// The exit page, and the flash tool when it is part of the build.
VOID ShowExitPage() { (VOID)OpenPage(PAGE_EXIT, nullptr); }
VOID OpenFlashTool() { (VOID)OpenPage(PAGE_FLASH_TOOL, nullptr); }

}  // namespace

const OEM_ACTION_ROW OemActionTable[] = {
    {39, OpenFlashTool},
    {1, ConfirmSaveAndExit},
    {2, ConfirmExitWithoutSaving},
    {9, ShowExitPage},
    {10, ConfirmResetWithoutSaving},
    {3, ConfirmSaveSetupValues},
    {4, ConfirmLoadPreviousValues},
    {5, ConfirmLoadOptimizedDefaults},
    {6, ConfirmSaveUserDefaults},
    {7, ConfirmRestoreUserDefaults},
    {OEM_ACTION_END, nullptr},
};

namespace {

WidgetNode *ConfirmNodes = nullptr;

// The engine's records of the questions this page puts up.
MESSAGE_TEXT MessageRecord(UINT16 Title, UINT16 Text) {
  return MESSAGE_TEXT{0, Title, 0, ENGINE_STRING_HANDLE, Text, {}};
}
const MESSAGE_TEXT PreviousValuesRecord = MessageRecord(STR_LOAD_PREVIOUS_VALUES, STR_LOAD_PREVIOUS_VALUES_PROMPT);
const MESSAGE_TEXT OptimizedDefaultsRecord = MessageRecord(STR_LOAD_OPTIMIZED_DEFAULTS, STR_LOAD_OPTIMIZED_DEFAULTS_PROMPT);
const MESSAGE_TEXT SaveRecord = MessageRecord(STR_SAVE_SETUP_VALUES, STR_SAVE_SETUP_VALUES_PROMPT);
const MESSAGE_TEXT SaveAndExitRecord = MessageRecord(STR_SAVE_AND_EXIT, STR_SAVE_AND_EXIT_PROMPT);
const MESSAGE_TEXT ExitRecord = MessageRecord(STR_EXIT_WITHOUT_SAVING, STR_EXIT_WITHOUT_SAVING_PROMPT);
const MESSAGE_TEXT ResetRecord = MessageRecord(STR_RESET_WITHOUT_SAVING, STR_RESET_WITHOUT_SAVING_PROMPT);
const MESSAGE_TEXT UserDefaultsRecord = MessageRecord(STR_SAVE_USER_DEFAULTS, STR_SAVE_SETUP_VALUES_PROMPT);
const MESSAGE_TEXT RestoreRecord = MessageRecord(STR_RESTORE_USER_DEFAULTS, STR_RESTORE_USER_DEFAULTS_PROMPT);
const MESSAGE_TEXT HelpRecord = MessageRecord(STR_FRONT_END_HELP, STR_FRONT_END_HELP_TEXT);
const MESSAGE_TEXT SaveFailedRecord = MessageRecord(STR_ERROR, STR_SAVE_FAILED);

// The root is the dialog root, the backdrop and the band show no item.
UINT32 ConfirmKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case CONFIRM_KEY_ROOT: return ITEM_KIND_DIALOG_ROOT;
    case CONFIRM_KEY_BACKDROP:
    case CONFIRM_KEY_BAND: return 0;
    default: return KIND_CONFIRM_TEXT;
  }
}

WidgetNode *ConfirmNode(UINT32 Key) {
  if (ConfirmNodes == nullptr) return nullptr;
  for (UINT32 i = 0; i < CONFIRM_PAGE_RECORDS; ++i)
    if (ConfirmNodes[i].LayoutKey == (INT32)Key) return &ConfirmNodes[i];
  return nullptr;
}

BoardItemData *PayloadOf(WidgetNode *Node) {
  NodeItem *item = ItemOf(Node);
  return item != nullptr ? static_cast<BoardItemData *>(item->Payload) : nullptr;
}

// A text or button node shows the string id (and a button carries the code).
VOID SetConfirmNode(UINT32 Key, UINT16 StringId, UINT32 Code) {
  WidgetNode *node = ConfirmNode(Key);
  BoardItemData *payload = PayloadOf(node);
  if (payload == nullptr) return;
  payload->StringId = StringId;
  payload->Value = Code;
  RaiseUpdateLevel(node, NODE_UPDATE_VALUE);
}

// The Ok button alone, in the middle: its x moved and Cancel cut out.
VOID MakeOkOnly() {
  WidgetNode *ok = ConfirmNode(CONFIRM_KEY_OK);
  WidgetNode *cancel = ConfirmNode(CONFIRM_KEY_CANCEL);
  if (ok == nullptr || cancel == nullptr) return;
  const LayoutPropertyRecord block[] = {CONFIRM_BUTTON_BLOCK(CONFIRM_NODE_OK, CONFIRM_OK_ALONE_X)};
  BuildNodeProperties(&ok->Properties, block);
  RaiseUpdateLevel(ok, NODE_UPDATE_OPTIONS);
  if (cancel->Parent != nullptr) RemoveChildNode(cancel->Parent, cancel);
}

CInputManager *Input() { return GetInputManager(); }
VOID QuitMainLoop() { Input()->QuitMainLoop = 1; }
VOID ShowReturnPage() { ShowPage(Session.ReturnPage, Session.ReturnItem); }
// After defaults or earlier values were loaded: the advanced page focused on
// the item it remembers, any other page on its return item.
VOID ShowReturnPageAfterReload() {
  ShowPage(Session.ReturnPage, Session.ReturnPage != nullptr && Session.ReturnPage == AdvancedMode.AdvancedRoot &&
                                       AdvancedMode.AdvancedFocusItem != nullptr
                                   ? AdvancedMode.AdvancedFocusItem
                                   : Session.ReturnItem);
}
// The front page when it exists; until it does, the page the box came from.
VOID ShowFrontPage(BOOLEAN MakeReturnPage) {
  if (PageRoot(PAGE_FRONT) == nullptr) {
    ShowReturnPage();
    return;
  }
  if (MakeReturnPage) {
    Session.ReturnPage = PageRoot(PAGE_FRONT);
    Session.ReturnItem = ItemOf(PageRoot(PAGE_FRONT));
  }
  ShowPage(PageRoot(PAGE_FRONT), ItemOf(PageRoot(PAGE_FRONT)));
}

BOOLEAN OnAdvancedPage() { return ShownPageNode != nullptr && ShownPageNode == AdvancedMode.AdvancedRoot; }
BOOLEAN OnKivPage() { return ShownPageNode != nullptr && ShownPageNode == PageRoot(PAGE_KIV); }

// A save: SaveChangesQuiet, its failure reported to the user (nothing
// changed is no failure). TRUE when the settings are in their stores.
BOOLEAN SaveAndReport() {
  const EFI_STATUS status = SaveChangesQuiet();
  if (!EFI_ERROR(status) || status == EFI_NOT_READY) return TRUE;
  TraceFailure("saving the settings", status);
  // A box of two buttons: both end the message, and the page stays built
  // while its button's handler still runs.
  ReportSaveFailure();
  return FALSE;
}

// Codes 1 and 9: the front page order, the KIV page's profile and boot
// order, then the save; the main loop ends only when the save succeeded.
BOOLEAN SaveAndLeave() {
  RunPageRoutine(PAGE_FRONT, &PAGE_DESCRIPTOR::Commit);  // the front page's order
  if (Session.ReturnPage != nullptr && Session.ReturnPage == PageRoot(PAGE_KIV)) {
    RunPageRoutine(PAGE_KIV, &PAGE_DESCRIPTOR::Apply);
    RunPageRoutine(PAGE_KIV, &PAGE_DESCRIPTOR::Commit);
  }
  if (!SaveAndReport()) {
    ShowReturnPage();
    return FALSE;
  }
  QuitMainLoop();
  return TRUE;
}

VOID KeepSavedLanguage() { CopyBytes(Session.SavedLanguage, PlatformLangCache, SAVED_LANGUAGE_SIZE); }

// Codes 2 and 16: the working cache read again from the stores.
VOID DiscardWorkingCache() {
  if (ChangesSaved == 0) ChangesPending = 0;
  DiscardChanges(0);
  RefreshAllPages();
}

// The language the settings were stored with: its first 20 bytes (at most
// as many as it holds) become the platform language.
VOID TakeStoredLanguage() {
  if (LanguageAtEntry == nullptr || LanguageAtEntrySize == 0) return;
  const UINTN size = LanguageAtEntrySize < SAVED_LANGUAGE_SIZE ? LanguageAtEntrySize : SAVED_LANGUAGE_SIZE;
  ZeroBytes(PlatformLangCache, SAVED_LANGUAGE_SIZE);
  CopyBytes(PlatformLangCache, LanguageAtEntry, size);
}

VOID LoadOptimizedDefaults() {
  RunLoadDefaultsHook(gStdDefaultsCache, nullptr);
  RunPageRoutine(PAGE_KIV, &PAGE_DESCRIPTOR::KeepBeforeDefaults);
  if (Session.ReturnPage != nullptr && Session.ReturnPage == PageRoot(PAGE_KIV)) {
    FreeAndClear(&PendingBootOrder);
    PendingBootOrderSize = 0;
    RunPageRoutine(PAGE_KIV, &PAGE_DESCRIPTOR::ReloadDefaults);
  }
  RefreshAllPages();
  ShowReturnPageAfterReload();
}

// Code 15: the pending boot order written, then the front page.
VOID WritePendingBootOrder() {
  if (PendingBootOrder != nullptr) {
    const EFI_STATUS status =
        gSupportRT->SetVariable(const_cast<CHAR16 *>(u"BootOrder"), const_cast<EFI_GUID *>(&EFI_GLOBAL_VARIABLE),
                                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                                PendingBootOrderSize, PendingBootOrder);
    if (EFI_ERROR(status)) {
      TraceFailure("writing BootOrder", status);
      ReportSaveFailure();
    }
    FreeAndClear(&PendingBootOrder);
    PendingBootOrderSize = 0;
  }
  ShowFrontPage(TRUE);
}

// Code 18: the password of the dialog's question cleared.
VOID ClearPassword() {
  CONTROL_RECORD *control = ControlOfItem(PasswordDialog.PasswordFieldItem);
  const UINT8 *op = ControlOpcode(control);
  if (control != nullptr && op != nullptr) {
    const UINTN width = GetIfrStorageWidth(op);
    VOID *zero = AllocZeroPool(2 * width + sizeof(CHAR16));
    if (zero != nullptr) {
      SetControlOldValue(control, zero);
      SaveControlOldValue(control);
      if (SetHddPassword(control, static_cast<const CHAR16 *>(zero)) != EFI_SUCCESS)
        TraceFailure("clearing a password", WriteCachedValue(control->VariableIndex, GetIfrVarOffset(op), width, zero));
      RefreshHddSecurityPage();
      if ((control->Flags & CONTROL_FLAG_CALLBACK) != 0) {
        const UINT16 question = IfrU16(op, offsetof(IFR_QUESTION_OPCODE, Question.QuestionId));
        TraceFailure("a cleared password's callback", InvokeControlCallback(control, question, 0, ENGINE_ACTION_CHANGING));
      }
      FreeAndClear(&zero);
    }
  }
  RefreshFormConditions(Session.ReturnPage);
  ShowReturnPage();
}

VOID EndModalMessage(UINT32 Answer) {
  MessageBoxAnswer = Answer;
  Input()->QuitModalLoop = 1;
}

// The result code of a button's item; FALSE for no item.
BOOLEAN ButtonCode(NodeItem *Item, UINT32 *Code) {
  if (Item == nullptr || Item == NO_NODE_ITEM || Item->Payload == nullptr) return FALSE;
  *Code = static_cast<const BoardItemData *>(Item->Payload)->Value;
  return TRUE;
}

VOID PutUpQuestion(const MESSAGE_TEXT *Record, UINT32 Code) {
  LastConfirmCode = (UINT8)Code;
  if (ConfirmPageRoot == nullptr) return;
  FillConfirmBox(Record, Code);
  ShowPage(ConfirmPageRoot, nullptr);
}

}  // namespace

// ---- the page ---------------------------------------------------------------------

EFI_STATUS BuildConfirmBoxPage() {
  WidgetNode *nodes = nullptr;
  EFI_STATUS status = BuildPageFromTables(ConfirmPageRecords, CONFIRM_PAGE_RECORDS, ConfirmPageProperties, ConfirmKind, &nodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the confirm page", status);
    return status;
  }
  ReleaseConfirmBoxPage();
  ConfirmNodes = nodes;
  ConfirmPageRoot = &nodes[0];
  // The root takes the cancel key (Esc) for the whole box.
  ConfirmPageRoot->Clickable = 1;
  DialogPages[CONFIRM_DIALOG_SLOT] = ConfirmPageRoot;
  return EFI_SUCCESS;
}

VOID ReleaseConfirmBoxPage() {
  if (ConfirmNodes == nullptr) return;
  if (ShownPageNode == ConfirmPageRoot) ShownPageNode = nullptr;
  DetachPageWidgets(ConfirmPageRoot);
  // A node cut out of the tree (Cancel of an OK-only message) is freed alone.
  for (UINT32 i = 1; i < CONFIRM_PAGE_RECORDS; ++i)
    if (ConfirmNodes[i].Parent == nullptr) FreePageTree(&ConfirmNodes[i]);
  FreePageTree(ConfirmPageRoot);
  HeapFree(ConfirmNodes);
  ConfirmNodes = nullptr;
  if (DialogPages[CONFIRM_DIALOG_SLOT] == ConfirmPageRoot) DialogPages[CONFIRM_DIALOG_SLOT] = nullptr;
  ConfirmPageRoot = nullptr;
}

VOID FillConfirmBox(const MESSAGE_TEXT *Record, UINT32 Code) {
  NodeItem *root = ItemOf(ConfirmPageRoot);
  if (Record == nullptr || root == nullptr || root->Kind != ITEM_KIND_DIALOG_ROOT) return;
  SetConfirmNode(CONFIRM_KEY_TITLE, Record->TitleToken, 0);
  SetConfirmNode(CONFIRM_KEY_TEXT, Record->TextToken, 0);
  SetConfirmNode(CONFIRM_KEY_OK, STR_OK, Code);
  SetConfirmNode(CONFIRM_KEY_CANCEL, STR_CANCEL, Code);
}

VOID PrepareMessageBox(const MESSAGE_TEXT *Record, UINT8 Type) {
  if (Type == MESSAGE_BOX_OK) {
    if (!EFI_ERROR(BuildConfirmBoxPage())) MakeOkOnly();
    FillConfirmBox(Record, CONFIRM_MODAL_MESSAGE);
  } else if (Type == MESSAGE_BOX_YES_NO) {
    if (Record != nullptr) {
      SetConfirmNode(CONFIRM_KEY_TITLE, Record->TitleToken, 0);
      SetConfirmNode(CONFIRM_KEY_TEXT, Record->TextToken, 0);
    }
    SetConfirmNode(CONFIRM_KEY_OK, STR_YES, CONFIRM_MODAL_MESSAGE);
    SetConfirmNode(CONFIRM_KEY_CANCEL, STR_NO, CONFIRM_MODAL_MESSAGE);
  } else {
    FillConfirmBox(Record, CONFIRM_MODAL_MESSAGE);
  }
}

UINT32 ShowMessageBox(const MESSAGE_TEXT *Record, UINT8 Type) {
  DialogModal = 1;
  MessageBoxAnswer = 1;
  PrepareMessageBox(Record, Type);
  if (ConfirmPageRoot != nullptr) {
    ShowPage(ConfirmPageRoot, nullptr);
    if (DialogModal == 1) Input()->LeftHeld = 0;
    Input()->RunModalLoop();
  }
  DialogModal = 0;
  ShowReturnPage();
  if (Type == MESSAGE_BOX_OK) TraceFailure("building the confirm page", BuildConfirmBoxPage());
  return MessageBoxAnswer;
}

VOID ShowConfirmBox(UINT16 TitleToken, UINT16 TextToken, UINT8 Code) {
  const MESSAGE_TEXT record = MessageRecord(TitleToken, TextToken);
  PutUpQuestion(&record, Code);
}

// ---- the questions ----------------------------------------------------------------

VOID ConfirmSaveAndExit() { PutUpQuestion(&SaveAndExitRecord, CONFIRM_SAVE_AND_EXIT); }
VOID ConfirmExitWithoutSaving() { PutUpQuestion(&ExitRecord, CONFIRM_EXIT_WITHOUT_SAVING); }
VOID ConfirmSaveSetupValues() { PutUpQuestion(&SaveRecord, CONFIRM_SAVE_SETUP_VALUES); }
VOID ConfirmLoadPreviousValues() { PutUpQuestion(&PreviousValuesRecord, CONFIRM_LOAD_PREVIOUS_VALUES); }
VOID ConfirmLoadOptimizedDefaults() { PutUpQuestion(&OptimizedDefaultsRecord, CONFIRM_LOAD_OPTIMIZED_DEFAULTS); }
VOID ConfirmSaveUserDefaults() { PutUpQuestion(&UserDefaultsRecord, CONFIRM_SAVE_USER_DEFAULTS); }
VOID ConfirmRestoreUserDefaults() { PutUpQuestion(&RestoreRecord, CONFIRM_RESTORE_USER_DEFAULTS); }
VOID ConfirmResetWithoutSaving() { PutUpQuestion(&ResetRecord, CONFIRM_RESET_WITHOUT_SAVING); }

BOOLEAN RunOemAction(UINT64 Code) {
  for (const OEM_ACTION_ROW *row = OemActionTable; row->Code != OEM_ACTION_END; ++row) {
    if (row->Code != Code) continue;
    if (row->Handler != nullptr) row->Handler();
    return TRUE;
  }
  return FALSE;
}

VOID FrontEndAction(FRONT_END_ACTION Action) {
  switch (Action) {
    case FRONT_END_CONFIRM_RESET_WITHOUT_SAVING: ConfirmResetWithoutSaving(); return;
    case FRONT_END_CONFIRM_SAVE_AND_EXIT: ConfirmSaveAndExit(); return;
    case FRONT_END_CONFIRM_EXIT_WITHOUT_SAVING: ConfirmExitWithoutSaving(); return;
    case FRONT_END_EXIT_WITHOUT_SAVING:
      (VOID)PageUpcalls.ActionExitWithoutSaving();
      return;  // EFI_UNSUPPORTED: a parent form was opened
    case FRONT_END_OPEN_FLASH_TOOL: OpenFlashTool(); return;
    case FRONT_END_OPEN_EXIT_PAGE: ShowExitPage(); return;
    case FRONT_END_CONFIRM_SAVE_SETUP_VALUES: ConfirmSaveSetupValues(); return;
    case FRONT_END_CONFIRM_LOAD_PREVIOUS_VALUES: ConfirmLoadPreviousValues(); return;
    case FRONT_END_CONFIRM_LOAD_OPTIMIZED_DEFAULTS: ConfirmLoadOptimizedDefaults(); return;
    case FRONT_END_CONFIRM_SAVE_USER_DEFAULTS: ConfirmSaveUserDefaults(); return;
    case FRONT_END_CONFIRM_RESTORE_USER_DEFAULTS: ConfirmRestoreUserDefaults(); return;
    default: DebugPrint(0, "front end: no action %d\n", (UINT32)Action); return;
  }
}

// ---- the answers ------------------------------------------------------------------

VOID OnConfirmBoxResult(NodeItem *Item) {
  UINT32 code = 0;
  if (!ButtonCode(Item, &code)) return;
  switch (code) {
    case CONFIRM_SAVE_AND_EXIT: (VOID)SaveAndLeave(); return;
    case CONFIRM_SAVE_AND_RESET:
      if (SaveAndLeave()) ChangesPending = 1;
      return;
    case CONFIRM_EXIT_WITHOUT_SAVING:
      DiscardWorkingCache();
      ChangesSaved = 0;
      QuitMainLoop();
      return;
    case CONFIRM_RESET_WITHOUT_SAVING:
      ChangesPending = 1;
      ChangesSaved = 0;
      QuitMainLoop();
      return;
    case CONFIRM_SAVE_SETUP_VALUES:
      if (SaveAndReport()) {
        KeepSavedLanguage();
        ChangesSaved = 1;
      }
      ShowReturnPage();
      return;
    case CONFIRM_LOAD_PREVIOUS_VALUES:
      DiscardChanges(0);
      TakeStoredLanguage();
      RefreshStaticPages();
      ShowReturnPageAfterReload();
      return;
    case CONFIRM_LOAD_OPTIMIZED_DEFAULTS: LoadOptimizedDefaults(); return;
    case CONFIRM_SAVE_USER_DEFAULTS:
      SaveUserDefaults();
      KeepSavedLanguage();
      ShowReturnPage();
      return;
    case CONFIRM_RESTORE_USER_DEFAULTS:
      RestoreUserDefaults();
      RefreshAllPages();
      ShowReturnPageAfterReload();
      return;
    case CONFIRM_SAVE_BOOT_ORDER: WritePendingBootOrder(); return;
    case CONFIRM_LEAVE_ADVANCED_MODE:
      DiscardWorkingCache();
      PageUpcalls.EndFrontEndSession();
      ChangesSaved = 0;
      ShowFrontPage(TRUE);
      return;
    case CONFIRM_CLEAR_PASSWORD: ClearPassword(); return;
    case CONFIRM_RETRY_PASSWORD: PageUpcalls.ReopenPasswordDialog(); return;
    case CONFIRM_MODAL_MESSAGE:
      EndModalMessage(0);
      if (Session.RebuiltListPage == 0) {
        RefreshFormConditions(Session.ReturnPage);
        ShowReturnPage();
      }
      return;
    case CONFIRM_FRONT_PAGE: ShowFrontPage(FALSE); return;
    case CONFIRM_MESSAGE:
    case CONFIRM_NO_FILE_MESSAGE:
    case CONFIRM_OTHER_MESSAGE:
    default:
      // Any code without an action (the text editor's line-limit warning
      // among them) goes back to the page the box came from.
      ShowReturnPage();
      return;
  }
}

VOID OnDialogResult(NodeItem *Item) {
  UINT32 code = 0;
  if (!ButtonCode(Item, &code)) return;
  switch (code) {
    case CONFIRM_SAVE_AND_EXIT:
    case CONFIRM_EXIT_WITHOUT_SAVING:
    case CONFIRM_SAVE_SETUP_VALUES:
    case CONFIRM_LOAD_PREVIOUS_VALUES:
    case CONFIRM_LOAD_OPTIMIZED_DEFAULTS:
    case CONFIRM_SAVE_USER_DEFAULTS:
    case CONFIRM_RESTORE_USER_DEFAULTS:
    case CONFIRM_SAVE_AND_RESET:
    case CONFIRM_RESET_WITHOUT_SAVING:
    case CONFIRM_LEAVE_ADVANCED_MODE:
    case CONFIRM_RETRY_PASSWORD:
    case CONFIRM_MESSAGE:
    case CONFIRM_NO_FILE_MESSAGE:
    case CONFIRM_OTHER_MESSAGE: ShowReturnPage(); return;
    case CONFIRM_SAVE_BOOT_ORDER:
      if (PageRoot(PAGE_BOOT_PRIORITY) != nullptr) ShowPage(PageRoot(PAGE_BOOT_PRIORITY), nullptr);
      else ShowReturnPage();
      return;
    case CONFIRM_FRONT_PAGE:
      if (PageRoot(PAGE_BOOT_MENU) != nullptr) ShowPage(PageRoot(PAGE_BOOT_MENU), nullptr);
      else ShowReturnPage();
      return;
    case CONFIRM_MODAL_MESSAGE:
      EndModalMessage(1);
      ShowReturnPage();
      return;
    case CONFIRM_CLEAR_PASSWORD: PageUpcalls.ReopenPasswordDialog(); return;
    default: ShowFrontPage(TRUE); return;
  }
}

// ---- the hotkeys ------------------------------------------------------------------

VOID OnEscKey(VOID *Owner, VOID *Object, VOID *Data) {
  (VOID)Owner, (VOID)Object, (VOID)Data;
  if (OnAdvancedPage())
    PutUpQuestion(&ExitRecord, CONFIRM_LEAVE_ADVANCED_MODE);
  else
    ShowReturnPage();
}

VOID ShowGeneralHelp(VOID *Owner, VOID *Object, VOID *Data) {
  (VOID)Owner, (VOID)Object, (VOID)Data;
  if (OnAdvancedPage()) PutUpQuestion(&HelpRecord, CONFIRM_MESSAGE);
}

VOID OnF2LoadPrevious(VOID *Owner, VOID *Object, VOID *Data) {
  (VOID)Owner, (VOID)Object, (VOID)Data;
  if (OnAdvancedPage()) ConfirmLoadPreviousValues();
}

VOID OnF5LoadDefaults(VOID *Owner, VOID *Object, VOID *Data) {
  (VOID)Owner, (VOID)Object, (VOID)Data;
  if (OnAdvancedPage() || OnKivPage()) ConfirmLoadOptimizedDefaults();
}

VOID OnF10SaveExit(VOID *Owner, VOID *Object, VOID *Data) {
  (VOID)Owner, (VOID)Object, (VOID)Data;
  RunPageRoutine(PAGE_KIV, &PAGE_DESCRIPTOR::Commit);
  if (OnAdvancedPage() || OnKivPage()) ShowExitPage();
}

// ---- the pages' values ------------------------------------------------------------

BOOLEAN SetupSuppressesPageSlides() {
  UINT8 value = 0;
  return CachedSetupByte(BOARD_SETUP_NO_SLIDES_OFFSET, &value) && value != 0;
}

VOID ReportSaveFailure() {
  // Ok and Cancel: an Ok-only box rebuilds the page while its own button's
  // handler still runs. Either answer only closes it.
  (VOID)ShowMessageBox(&SaveFailedRecord, 0);
}
