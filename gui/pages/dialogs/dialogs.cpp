/*
 * Builds, runs and frees the option list, progress, text entry and password dialogs, and passes
 * message boxes on to the confirm page. A page comes from a record table and a property table; its
 * node tree is freed and built again when needed. The option list and the text entry run modally:
 * DialogModal is set to 1, the page is shown, the input manager's loop runs until a handler ends
 * it, and Session.ReturnPage is shown. The password dialog returns at once and works through its
 * button handlers. Items shared between a page and longer-lived state must be taken off their
 * nodes before the tree is freed.
 */
#include "gui/pages/dialogs/dialogs.h"

#include "engine/forms/callbacks.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_model.h"
#include "engine/store/password_store.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/forms/control_values.h"
#include "engine/store/variable_cache.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/controls/text_editor.h"
#include "gfx/port/heap.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/property_ids.h"
#include "gui/framework/screen.h"
#include "gui/framework/widget.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "post/services/hdd_security.h"
#include "interfaces/driver/key_actions.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/tables.h"
#include "support/password_hash.h"
#include "support/pool.h"
#include "uefi/system_table.h"


namespace {

// Engine strings of the dialogs.
constexpr UINT16 STR_OK = 56, STR_CANCEL = 57;
constexpr UINT16 STR_SELECT_FILE_SYSTEM = 120, STR_EMPTY = 75;
constexpr UINT16 STR_ERROR = 71, STR_WARNING = 72, STR_NO_VALID_FILE = 176;
// StoreProgressTexts writes the caller's title and text under these two tokens at each open and
// update, so they serve as reusable storage and not as fixed wording.
constexpr UINT16 STR_PROGRESS_TITLE = 118, STR_PROGRESS_TEXT = 119;
// ShowTextInputDialog overwrites both strings with the caller's title and prompt before the page
// is built; the records below refer to the same tokens and so pick the new texts up.
constexpr UINT16 STR_EDIT_BOX = 503, STR_PLEASE_INPUT = 504;
constexpr UINT16 STR_ENTER_PASSWORD = 19, STR_ENTER_CURRENT = 67, STR_CREATE_NEW = 68, STR_CONFIRM_NEW = 69;
constexpr UINT16 STR_CLEAR_OLD_PASSWORD = 70, STR_INVALID_PASSWORD = 20, STR_INVALID_CURRENT = 175;
// Result codes of the confirm box that the dialogs raise.
constexpr UINT8 CONFIRM_NO_FILE = 21;
// Popup item types that are not rows, and the token of an unavailable row.
constexpr UINT8 POPUP_HIDDEN_HOTKEY = 2, POPUP_HIDDEN_EXIT = 3;
constexpr UINT16 POPUP_UNAVAILABLE_TOKEN = 1;
constexpr UINT16 CHARACTER_BACKSPACE = 0x08;
// The pointer provider's second mode while the progress dialog is up.
constexpr UINT32 POINTER_INPUT_MODE_OFF = 0, POINTER_INPUT_MODE_ON = 2;

// The node arrays of the static pages (element 0 is the root).
WidgetNode *OptionPopupNodes = nullptr;
WidgetNode *ProgressNodes = nullptr;
WidgetNode *TextPopupNodes = nullptr;
WidgetNode *PasswordNodes = nullptr;
// The item of the list node while no engine question is bound.
NodeItem *OptionListItem = nullptr;
// The message records of the three message functions and of the progress
// dialog.
MESSAGE_TEXT MessageRecords[3] = {};
// Refilled by StoreProgressTexts before SetProgressTexts reads it, so its tokens and handle need
// no set-up at start.
MESSAGE_TEXT ProgressRecord = {};
// The typed texts of the password fields (current, new, confirm) with their
// lengths in characters and their buffers' sizes in bytes.
CHAR16 *FieldText[3] = {};
// Counts characters without the terminator, while FieldSize counts bytes with it; mixing the two
// would break the limits in EditPasswordField.
UINTN FieldLength[3] = {};
// WipeField passes this size to the wiping free, so it has to match the allocation exactly for as
// long as the buffer lives.
UINTN FieldSize[3] = {};

}  // namespace

// ---- the tables ----------------------------------------------------------------------

#define GEOMETRY(N, X, Y, W, H)                                                                           \
  PROPERTY(N, PROP_X, X), PROPERTY(N, PROP_Y, Y), PROPERTY(N, PROP_WIDTH, W), PROPERTY(N, PROP_HEIGHT, H)
// The screen-wide backdrop: black at alpha 70.
#define BACKDROP(N) GEOMETRY(N, 0, 0, 1024, 768), PROPERTY(N, PROP_BACKGROUND_COLOR, 0xFF000000), PROPERTY(N, PROP_ALPHA, 70)

// Each row ends in its parent's key, its own key and its node id. The backdrop, for example, hangs
// under key 17, has key 18 itself and takes its geometry from the property block of node 16386. A
// parent's row stands before those of its children.
const PageLayoutRecord OptionPopupRecords[OPTION_POPUP_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SLIDING_PAGE, 0, 17, 16385},
    {nullptr, 0, 0, LAYOUT_IMAGE, 17, 18, 16386},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, 17, 24, 24},
    {nullptr, STR_SELECT_FILE_SYSTEM, BOUND_TEXT, LAYOUT_TEXT, 24, 20, 16388},
    {nullptr, STR_EMPTY, BOUND_TEXT, LAYOUT_TEXT, 24, 27, 16394},
    {nullptr, 0, 0, LAYOUT_SEPARATOR, 24, 26, 16393},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 24, 25, 16392},
    {nullptr, 0, BOUND_OPTION_TEXT, LAYOUT_OPTION_LIST, 25, OPTION_POPUP_LIST_KEY, 16384},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 25, 28, 16395},
    {OnOptionListOk, STR_OK, BOUND_TEXT, LAYOUT_BUTTON, 28, 22, 16389},
    {OnOptionListCancel, STR_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, 28, 23, 16390},
};

// The flow container stacks the popup's parts in a 512-wide column in the
// middle of the band.
const LayoutPropertyRecord OptionPopupProperties[] = {
    GEOMETRY(16385, 0, 0, 1024, 768), END_BLOCK(16385),
    BACKDROP(16386), END_BLOCK(16386),
    GEOMETRY(24, 256, 229, 512, 420), PROPERTY(24, PROP_BACKGROUND_COLOR, 0xFF2B2C2D), END_BLOCK(24),
    GEOMETRY(16388, 0, 0, 512, 30), PROPERTY(16388, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(16388, PROP_FONT_SIZE, 18),
    END_BLOCK(16388),
    GEOMETRY(16394, 0, 0, 512, 20), PROPERTY(16394, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(16394, PROP_FONT_SIZE, 14),
    END_BLOCK(16394),
    GEOMETRY(16393, 0, 0, 512, 10), PROPERTY(16393, PROP_FOREGROUND_COLOR, 0xFF777777), END_BLOCK(16393),
    GEOMETRY(16392, 0, 0, 512, 360), END_BLOCK(16392),
    GEOMETRY(16384, 0, 0, 512, 300), PROPERTY(16384, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(16384, PROP_FONT_SIZE, 14),
    // Rows by state (normal, focused, hover, hover and focused): text, then fill.
    PROPERTY(16384, PROP_ROW_TEXT_COLOR, 0xFFFFFFFF), PROPERTY(16384, PROP_ROW_FOCUSED_TEXT_COLOR, 0xFF000000),
    PROPERTY(16384, PROP_ROW_HOVER_TEXT_COLOR, 0xFFFFFFFF), PROPERTY(16384, PROP_ROW_HOVER_FOCUSED_TEXT_COLOR, 0xFF000000),
    PROPERTY(16384, PROP_ROW_BACKGROUND_COLOR, 0x00000001), PROPERTY(16384, PROP_ROW_FOCUSED_BACKGROUND_COLOR, 0xCC1CECFE),
    PROPERTY(16384, PROP_ROW_HOVER_BACKGROUND_COLOR, 0x661CECFE),
    PROPERTY(16384, PROP_ROW_HOVER_FOCUSED_BACKGROUND_COLOR, 0xCC1CECFE),
    END_BLOCK(16384),
    GEOMETRY(16395, 0, 300, 512, 60), END_BLOCK(16395),
    GEOMETRY(16389, 240, 12, 130, 35), DIALOG_BUTTON_LOOK(16389), END_BLOCK(16389),
    GEOMETRY(16390, 380, 12, 130, 35), DIALOG_BUTTON_LOOK(16390), END_BLOCK(16390),
    END_TABLE(),
};
const UINT32 OptionPopupPropertyCount = sizeof(OptionPopupProperties) / sizeof(OptionPopupProperties[0]);

// No row has a handler, so the user cannot close this dialog; it ends with PROGRESS_CLOSE. The
// three texts start with token 0 and get their strings from SetProgressTexts.
const PageLayoutRecord ProgressRecords[PROGRESS_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, 69, 4096},
    {nullptr, 0, 0, LAYOUT_IMAGE, 69, 70, 4097},
    {nullptr, 0, 0, LAYOUT_IMAGE, 69, 71, 4098},
    {nullptr, 0, BOUND_TEXT, LAYOUT_TEXT, 69, PROGRESS_KEY_TITLE, 4099},
    {nullptr, 0, BOUND_TEXT, LAYOUT_TEXT, 69, PROGRESS_KEY_TEXT, 4100},
    {nullptr, 0, BOUND_TEXT, LAYOUT_TEXT, 69, PROGRESS_KEY_LINE, 4101},
    {nullptr, 0, BOUND_INT64, LAYOUT_PROGRESS_BAR, 69, PROGRESS_KEY_BAR, 4102},
};

// Positions are in a 1024 x 768 space. The band reaches from y 229 to 579, so the bar at 450 to
// 480 and the line above it at 404 to 428 both stand inside it.
const LayoutPropertyRecord ProgressProperties[] = {
    GEOMETRY(4096, 0, 0, 1024, 768), END_BLOCK(4096),
    BACKDROP(4097), END_BLOCK(4097),
    GEOMETRY(4098, 0, 229, 1024, 350), PROPERTY(4098, PROP_BACKGROUND_COLOR, 0xFF2B2C2D), END_BLOCK(4098),
    GEOMETRY(4099, 225, 254, 600, 30), PROPERTY(4099, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(4099, PROP_FONT_SIZE, 18),
    END_BLOCK(4099),
    GEOMETRY(4100, 225, 304, 600, 60), PROPERTY(4100, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(4100, PROP_FONT_SIZE, 14),
    END_BLOCK(4100),
    GEOMETRY(4101, 300, 404, 400, 24), PROPERTY(4101, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(4101, PROP_FONT_SIZE, 14),
    END_BLOCK(4101),
    GEOMETRY(4102, 300, 450, 400, 30), END_BLOCK(4102),
    END_TABLE(),
};
const UINT32 ProgressPropertyCount = sizeof(ProgressProperties) / sizeof(ProgressProperties[0]);

// The entry box and the Cancel button share OnTextInputDone, because a committed text and a
// cancelled one close the popup in the same way. OK has its own handler, which makes the entry box
// commit first.
const PageLayoutRecord TextPopupRecords[TEXT_POPUP_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SLIDING_PAGE, 0, 36864, 40960},
    {nullptr, 0, 0, LAYOUT_IMAGE, 36864, 36865, 40961},
    {nullptr, 0, 0, LAYOUT_IMAGE, 36864, 36866, 40962},
    {nullptr, STR_EDIT_BOX, BOUND_TEXT, LAYOUT_TEXT, 36864, 36868, 40964},
    {nullptr, STR_PLEASE_INPUT, BOUND_TEXT, LAYOUT_TEXT, 36864, 36869, 40965},
    {OnTextInputDone, 0, BOUND_TEXT, LAYOUT_INPUT_BOX, 36864, 36870, TEXT_POPUP_NODE_ENTRY},
    {OnTextInputEnter, STR_OK, BOUND_TEXT, LAYOUT_BUTTON, 36864, 36871, 40967},
    {OnTextInputDone, STR_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, 36864, 36872, 40968},
};

// The entry's block is written under the literal 40966, which must equal TEXT_POPUP_NODE_ENTRY in
// the records, or the box would have no geometry.
const LayoutPropertyRecord TextPopupProperties[] = {
    GEOMETRY(40960, 0, 0, 1024, 768), END_BLOCK(40960),
    BACKDROP(40961), END_BLOCK(40961),
    GEOMETRY(40962, 0, 229, 1024, 400), PROPERTY(40962, PROP_BACKGROUND_COLOR, 0xFF2B2C2D), END_BLOCK(40962),
    GEOMETRY(40964, 222, 239, 512, 30), PROPERTY(40964, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(40964, PROP_FONT_SIZE, 18),
    END_BLOCK(40964),
    GEOMETRY(40965, 222, 275, 512, 24), PROPERTY(40965, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(40965, PROP_FONT_SIZE, 14),
    END_BLOCK(40965),
    GEOMETRY(40966, 222, 475, 522, 30), PROPERTY(40966, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(40966, PROP_FONT_SIZE, 16),
    PROPERTY(40966, PROP_CONTENT_INSET_X, 6),
    PROPERTY(40966, PROP_CONTENT_INSET_Y, 5), END_BLOCK(40966),
    GEOMETRY(40967, 470, 526, 130, 35), DIALOG_BUTTON_LOOK(40967), END_BLOCK(40967),
    GEOMETRY(40968, 610, 526, 130, 35), DIALOG_BUTTON_LOOK(40968), END_BLOCK(40968),
    END_TABLE(),
};
const UINT32 TextPopupPropertyCount = sizeof(TextPopupProperties) / sizeof(TextPopupProperties[0]);

// A label and its input box share one flow container as parent. SetupPasswordDialog depends on
// that: it hides the current-password row by walking the children of the field's parent.
const PageLayoutRecord PasswordRecords[PASSWORD_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SLIDING_PAGE, 0, 24, 8192},
    {nullptr, 0, 0, LAYOUT_IMAGE, 24, 25, 8193},
    {nullptr, 0, 0, LAYOUT_IMAGE, 24, 26, 8194},
    {nullptr, STR_ENTER_PASSWORD, BOUND_TEXT, LAYOUT_TEXT, 24, 27, 8195},
    {nullptr, 0, 0, LAYOUT_VERTICAL_LIST, 24, 28, 8196},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, 28, 29, 8197},
    {nullptr, STR_ENTER_CURRENT, BOUND_TEXT, LAYOUT_TEXT, 29, 30, 8198},
    {nullptr, 0, BOUND_STRING, LAYOUT_INPUT_BOX, 29, PASSWORD_KEY_CURRENT, 8199},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, 28, 32, 8200},
    {nullptr, STR_CREATE_NEW, BOUND_TEXT, LAYOUT_TEXT, 32, 33, 8201},
    {nullptr, 0, BOUND_STRING, LAYOUT_INPUT_BOX, 32, PASSWORD_KEY_NEW, 8208},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, 28, 35, 8209},
    {nullptr, STR_CONFIRM_NEW, BOUND_TEXT, LAYOUT_TEXT, 35, 36, 8210},
    {nullptr, 0, BOUND_STRING, LAYOUT_INPUT_BOX, 35, PASSWORD_KEY_CONFIRM, 8211},
    {OnPasswordDialogOk, STR_OK, BOUND_TEXT, LAYOUT_BUTTON, 24, PASSWORD_KEY_OK, 8212},
    {OnPasswordDialogCancel, STR_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, 24, PASSWORD_KEY_CANCEL, 8213},
};

// The three rows stand in the list one under the other, each a label and
// its field.
#define PASSWORD_ROW(R, L, F, Y)                                                                                             \
  GEOMETRY(R, 0, Y, 900, 40), END_BLOCK(R), GEOMETRY(L, 0, 0, 200, 30), PROPERTY(L, PROP_FOREGROUND_COLOR, 0xFFFFFFFF),      \
      PROPERTY(L, PROP_FONT_SIZE, 15), END_BLOCK(L), GEOMETRY(F, 0, 0, 280, 30),                                             \
      PROPERTY(F, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(F, PROP_FONT_SIZE, 15), PROPERTY(F, PROP_CONTENT_INSET_X, 6), \
      PROPERTY(F, PROP_CONTENT_INSET_Y, 5), END_BLOCK(F)
// Row positions are relative to the list at y 320. The last row starts at 110 and is 40 high, so
// it ends at 150 within the list's 180 and stays clear of the buttons at y 526.
const LayoutPropertyRecord PasswordProperties[] = {
    GEOMETRY(8192, 0, 0, 1024, 768), END_BLOCK(8192),
    BACKDROP(8193), END_BLOCK(8193),
    GEOMETRY(8194, 0, 229, 1024, 350), PROPERTY(8194, PROP_BACKGROUND_COLOR, 0xFF2B2C2D), END_BLOCK(8194),
    GEOMETRY(8195, 200, 244, 600, 36), PROPERTY(8195, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(8195, PROP_FONT_SIZE, 25),
    END_BLOCK(8195),
    GEOMETRY(8196, 200, 320, 700, 180), END_BLOCK(8196),
    PASSWORD_ROW(8197, 8198, 8199, 0),
    PASSWORD_ROW(8200, 8201, 8208, 60),
    PASSWORD_ROW(8209, 8210, 8211, 110),
    GEOMETRY(8212, 500, 526, 100, 36), DIALOG_BUTTON_LOOK(8212), END_BLOCK(8212),
    GEOMETRY(8213, 636, 526, 100, 36), DIALOG_BUTTON_LOOK(8213), END_BLOCK(8213),
    END_TABLE(),
};
const UINT32 PasswordPropertyCount = sizeof(PasswordProperties) / sizeof(PasswordProperties[0]);

namespace {

// ---- building and freeing the pages ----------------------------------------------------

UINT32 OptionPopupKind(const PageLayoutRecord *Record) {
  // Picks the item kind by layout key. Parts that only arrange or decorate, such as the backdrop,
  // the separator and the containers, give 0. SetOptionListTexts later checks the root's kind
  // before it touches the texts.
  switch (Record->Key) {
    case OPTION_POPUP_KEY_ROOT: return ITEM_KIND_OPTION_POPUP_ROOT;
    case OPTION_POPUP_LIST_KEY: return ITEM_KIND_CALLBACK_LIST;
    case OPTION_POPUP_KEY_TITLE:
    case OPTION_POPUP_KEY_TEXT:
    case OPTION_POPUP_KEY_OK:
    case OPTION_POPUP_KEY_CANCEL: return ITEM_KIND_BOARD_TEXT;
    default: return 0;
  }
}

// Key 69 is the root's key in ProgressRecords. SetProgressTexts refuses to work on a root of
// another kind, so this case and that check belong together.
UINT32 ProgressKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case 69: return ITEM_KIND_PROGRESS_ROOT;
    case PROGRESS_KEY_TITLE:
    case PROGRESS_KEY_TEXT:
    case PROGRESS_KEY_LINE: return ITEM_KIND_BOARD_TEXT;
    case PROGRESS_KEY_BAR: return ITEM_KIND_PROGRESS_VALUE;
    default: return 0;
  }
}

// The bare keys repeat those of TextPopupRecords: 36868 and 36869 are the two labels, 36870 the
// entry box, 36871 and 36872 the buttons. A key changed in the table has to change here too.
UINT32 TextPopupKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case 36864: return ITEM_KIND_DIALOG_ROOT;
    case 36868:
    case 36869: return ITEM_KIND_TEXT_POPUP_LABEL;
    case 36870: return ITEM_KIND_TEXT_ENTRY;
    case 36871:
    case 36872: return ITEM_KIND_TEXT_POPUP_BUTTON;
    default: return 0;
  }
}

// The one definition of which keys are password fields; building, clearing, focus search and
// editing all ask it. The key is signed because a node's LayoutKey is compared with it.
BOOLEAN IsPasswordFieldKey(INT32 Key) { return Key == PASSWORD_KEY_CURRENT || Key == PASSWORD_KEY_NEW || Key == PASSWORD_KEY_CONFIRM; }

// The field keys are left to the default branch, so that IsPasswordFieldKey alone decides what a
// field is. Anything else that reaches it is layout only and gives 0.
UINT32 PasswordKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case 24: return ITEM_KIND_PASSWORD_ROOT;
    case 27:
    case 30:
    case 33:
    case 36:
    case PASSWORD_KEY_OK:
    case PASSWORD_KEY_CANCEL: return ITEM_KIND_BOARD_TEXT;
    default: return IsPasswordFieldKey((INT32)Record->Key) ? (UINT32)ITEM_KIND_PASSWORD_FIELD : 0u;
  }
}

// Every node of a tree, in pre-order.
template <typename F>
VOID ForEachNode(WidgetNode *Node, F Visit) {
  // The sibling pointer is read after the visit and the recursion, so a visitor may replace a
  // node's item but must not free or unlink the node. A null root is simply an empty walk, which
  // lets callers pass a page that was not built.
  if (Node == nullptr) return;
  Visit(Node);
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) ForEachNode(c, Visit);
}

// Gives the first match in pre-order, or null for an unknown key or a null root. The walk still
// goes on to the end after a match; the null test keeps a later duplicate from replacing the
// first.
WidgetNode *NodeByKey(WidgetNode *Root, INT32 Key) {
  WidgetNode *found = nullptr;
  ForEachNode(Root, [&](WidgetNode *n) {
    if (found == nullptr && n->LayoutKey == Key) found = n;
  });
  return found;
}

// Null when the node is missing, has no widget yet or its widget yields no control, so callers
// test the result before use.
CControl *ControlOfNode(WidgetNode *Node) { return Node != nullptr && Node->Widget != nullptr ? Node->Widget->AsControl() : nullptr; }

// A page that goes: its widgets off the desktop, its items and properties
// freed, the page no longer the one shown.
VOID FreeDialogPage(WidgetNode **Nodes, WidgetNode *(&Root)) {
  // A null array means the page is not built, which makes a repeated call harmless. Both the array
  // pointer and the root reference are null afterwards. Items that outlive the page must have been
  // taken off their nodes before this call.
  if (*Nodes == nullptr) return;
  WidgetNode *root = &(*Nodes)[0];
  // The shown-page pointers are dropped first, since they would otherwise point into the node
  // array freed below. The caller has to show another page itself.
  if (ShownPageNode == root) {
    ShownPageNode = nullptr;
    ShownPageItem = nullptr;
  }
  // PutDialogPage may have entered this root in a slot; the slot would be left dangling.
  for (WidgetNode *&slot : DialogPages)
    if (slot == root) slot = nullptr;
  // Without a root widget nothing of the page can be in the input manager, and the focus lists of
  // the page on screen are left as they are.
  if (root->Widget != nullptr) {
    // Its controls may be in the focus lists or under the pointer.
    CInputManager *input = GetInputManager();
    input->ClearFocusLists();
    input->ForgetPointerHover();
    input->CancelPointerTracking();
  }
  // The widgets must leave the desktop while the nodes that lead to them still exist, so the tree
  // is freed after this.
  DetachPageWidgets(root);
  FreePageTree(root);
  // The nodes are elements of this one array, the root being element 0, so it goes last.
  HeapFree(*Nodes);
  *Nodes = nullptr;
  Root = nullptr;
}

// Builds a page from its tables; FALSE (and nothing built) when out of memory.
BOOLEAN BuildDialogPage(const PageLayoutRecord *Records, UINT32 Count, const LayoutPropertyRecord *Properties, PAGE_KIND_RULE Kind,
                        WidgetNode **Nodes, WidgetNode *(&Root)) {
  // The result overwrites *Nodes, so the caller must have freed an earlier page with
  // FreeDialogPage first.
  EFI_STATUS status = BuildPageFromTables(Records, Count, Properties, Kind, Nodes);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "front end: a dialog page was not built: %r\n", status);
    *Nodes = nullptr;
    Root = nullptr;
    return FALSE;
  }
  Root = &(*Nodes)[0];
  return TRUE;
}

// BuildPasswordDialog uses slot 1 and BuildOptionListPopup slot 2. An index outside the table is
// ignored, and FreeDialogPage empties the slot again.
VOID PutDialogPage(UINTN Slot, WidgetNode *Root) {
  if (Slot < DIALOG_PAGE_SLOTS) DialogPages[Slot] = Root;
}

// The field items of the password dialog: the table's own (kind 65857, with
// their payload) or the copies of the engine item; FreePageTree leaves both.
VOID FreePasswordFieldItems(WidgetNode *Root) {
  // Has to run before FreeDialogPage, while the nodes can still be walked.
  ForEachNode(Root, [](WidgetNode *n) {
    if (!IsPasswordFieldKey(n->LayoutKey)) return;
    NodeItem *item = ItemOf(n);
    if (item == nullptr) return;
    // The shared pointer names the current field's copy; it is cleared before that copy is freed,
    // so the confirm page finds null and not freed memory.
    if (item == PasswordDialog.PasswordFieldItem) PasswordDialog.PasswordFieldItem = nullptr;
    // A board item owns its payload. The copies of CopyAsEngineValue only borrow theirs from the
    // engine item, so for them the payload must be left alone.
    if (item->Class == ITEM_CLASS_BOARD) HeapFree(item->Payload);
    HeapFree(item->Text);
    HeapFree(item);
    // An empty item pointer keeps FreePageTree from meeting the freed item.
    n->Item = nullptr;
  });
}

// The list node's item goes with the option list's own item or the bound copy.
VOID DropListNodeItem(WidgetNode *Root) {
  // Detaches the list's item before the tree is freed. OptionListItem and the bound item live on
  // across rebuilds and are only unhooked; an item that is neither belongs to the page and is
  // freed with its payload.
  WidgetNode *list = NodeByKey(Root, OPTION_POPUP_LIST_KEY);
  NodeItem *item = ItemOf(list);
  if (item == nullptr) return;
  if (item != OptionListItem && item != OptionPopupDialog.OptionPopupBoundItem) {
    HeapFree(item->Payload);
    HeapFree(item);
  }
  list->Item = nullptr;
}

// Without a return page nothing is shown in its place and the dialog stays on screen.
VOID ShowReturnPage() {
  if (Session.ReturnPage != nullptr) ShowPage(Session.ReturnPage, Session.ReturnItem);
}

// Only asks the running loop to stop; DialogModal is left to the caller or to the function that
// started the run.
VOID EndModalLoop() { GetInputManager()->QuitModalLoop = 1; }

// Steps 2 and 3 of every modal run (step 1, the page shown, is the caller's).
VOID RunModal() {
  // The caller must have set DialogModal to 1, otherwise this returns at once. The held left
  // button is forgotten first, so that the press that opened the dialog does not count as held
  // inside it.
  CInputManager *input = GetInputManager();
  if (DialogModal == 1) {
    input->LeftHeld = 0;
    input->RunModalLoop();
  }
}

// A copy of an engine item as the engine value a dialog's node is bound to:
// the same question, none of the original's owned data.
NodeItem *CopyAsEngineValue(const NodeItem *Item) {
  // The payload pointer is shared, so the copy is released with a plain HeapFree of the item. The
  // class is taken over as well: pass an engine item, because the field clean-up treats a
  // board-class item as the owner of its payload. Null when out of memory.
  auto *copy = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  if (copy == nullptr) return nullptr;
  copy->Class = Item->Class;
  copy->Kind = ITEM_KIND_VALUE;
  copy->Payload = Item->Payload;
  copy->Condition = Item->Condition;
  return copy;
}

// A text stored under a token of the engine's package in every language (a
// new token when Token is 0); the token, 0 when it could not be stored.
UINT16 StoreEngineText(UINT16 Token, const CHAR16 *Text) {
  // A null text is stored as an empty one. Failure comes back as 0 and not as the invalid token,
  // so a record that keeps the result asks for a new token at its next call.
  const UINT16 token = SetStringAllLanguages(ENGINE_STRING_HANDLE, Token, Text != nullptr ? Text : u"");
  return token == INVALID_STRING_TOKEN ? 0 : token;
}

// The input box's error box for a number it cannot take, and the page it
// stands on shown again with its row focused.
UINT8 InputBoxMessage(UINT16 TitleId, UINT16 TextId, UINT8 Type) {
  // The answer starts as 1, the value for Cancel or No, so a message that yields no answer does
  // not count as agreement.
  UINT8 answer = 1;
  TraceFailure("input box message", ShowMessageBoxById(TitleId, TextId, Type, &answer));
  return answer;
}

VOID InputBoxShowPage(UINT64 Item) {
  // The item arrives as an integer because the control's service interface carries it that way; it
  // is a NodeItem pointer and names the row to focus.
  if (Session.ReturnPage != nullptr) ShowPage(Session.ReturnPage, reinterpret_cast<NodeItem *>(static_cast<UINTN>(Item)));
}

// The text editor's warning: the confirm page with its title, text and code.
VOID TextEditorWarning(UINT16 TitleId, UINT16 TextId, UINT32 ResultCode) { ShowConfirmBox(TitleId, TextId, (UINT8)ResultCode); }

}  // namespace

// The controls reach the pages only through these service pointers. ReleaseDialogs sets them to
// null, so this has to be called again before the controls are used after a release.
VOID ConnectInputBox() {
  InputBoxServices.ShowMessageBox = InputBoxMessage;
  InputBoxServices.ShowCurrentPage = InputBoxShowPage;
  TextEditorServices.ShowWarning = TextEditorWarning;
}

// Takes down the four dialogs and puts their state back to its start values. For the option list
// and the password dialog the shared items are unhooked first, then the page is freed, and only
// then the items that outlived it. It can run again, as freed pointers are cleared.
VOID ReleaseDialogs() {
  DropListNodeItem(OptionPopupDialog.OptionPopupRoot);
  FreeDialogPage(&OptionPopupNodes, OptionPopupDialog.OptionPopupRoot);
  FreeDialogPage(&ProgressNodes, ProgressDialog.ProgressRoot);
  FreeDialogPage(&TextPopupNodes, TextPopupDialog.TextPopupRoot);
  // The typed texts are wiped while the tree still exists, because the controls that hold their
  // own copies are reached through its nodes.
  ClearPasswordFields(PasswordDialog.PasswordRoot);
  FreePasswordFieldItems(PasswordDialog.PasswordRoot);
  FreeDialogPage(&PasswordNodes, PasswordDialog.PasswordRoot);
  // Safe to free only now: DropListNodeItem has taken it off the list node and the tree is gone.
  HeapFree(OptionListItem);
  OptionListItem = nullptr;
  HeapFree(OptionPopupDialog.OptionPopupBoundItem);
  OptionPopupDialog.OptionPopupBoundItem = nullptr;
  FreeAndClear(&OptionPopupDialog.OptionPopupValues);
  OptionPopupDialog.OptionPopupCount = 0;
  OptionPopupDialog.OptionPopupHii = nullptr;
  FreeAndClear(&ProgressDialog.ProgressValue);
  ProgressDialog.ProgressDots = 0;
  // The buffer belongs to the caller of ShowTextInputDialog and is only forgotten here, not freed.
  TextPopupDialog.TextPopupBuffer = nullptr;
  TextPopupDialog.TextPopupMaxLength = 0;
  PasswordDialog.PasswordStored = 0;
  PasswordDialog.PasswordResult = 0;
  // This also forgets the stored string tokens, so the next message with a free text creates new
  // ones.
  ZeroBytes(MessageRecords, sizeof(MessageRecords));
  ZeroBytes(&ProgressRecord, sizeof(ProgressRecord));
  DialogModal = 0;
  InputBoxServices.ShowMessageBox = nullptr;
  InputBoxServices.ShowCurrentPage = nullptr;
  TextEditorServices.ShowWarning = nullptr;
}

// ---- message boxes -------------------------------------------------------------------------

namespace {

// Runs the box on a stack copy, so a further message that refills the same static record during
// the modal loop cannot change this one. The answer is reduced to 0 for Ok or Yes and 1 for
// anything else; Result may be null.
EFI_STATUS RunMessage(MESSAGE_TEXT *Record, UINT8 Type, UINT8 *Result) {
  Record->HiiHandle = ENGINE_STRING_HANDLE;
  MESSAGE_TEXT copy = *Record;
  const UINT32 answer = ShowMessageBox(&copy, Type);
  if (Result != nullptr) *Result = answer == 0 ? 0 : 1;
  return EFI_SUCCESS;
}

}  // namespace

// The first call finds token 0 in the record and gets new tokens; later calls overwrite the
// strings under those tokens, so repeated messages do not add strings to the package.
EFI_STATUS EFIAPI ShowMessageBoxText(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) {
  MESSAGE_TEXT &record = MessageRecords[0];
  record.TitleToken = StoreEngineText(record.TitleToken, Title);
  record.TextToken = StoreEngineText(record.TextToken, Message);
  return RunMessage(&record, Type, Result);
}

// Needs a record of its own. If it shared one with ShowMessageBoxById, the token found there could
// be a caller's, and StoreEngineText would overwrite that string with this message's text.
EFI_STATUS ShowMessageBoxWithText(UINT16 TitleId, const CHAR16 *Text, UINT8 Type, UINT8 *Result) {
  MESSAGE_TEXT &record = MessageRecords[1];
  record.TitleToken = TitleId;
  record.TextToken = StoreEngineText(record.TextToken, Text);
  return RunMessage(&record, Type, Result);
}

// Both tokens must already exist in the engine's package, since RunMessage sets that handle; no
// string is stored.
EFI_STATUS ShowMessageBoxById(UINT16 TitleId, UINT16 TextId, UINT8 Type, UINT8 *Result) {
  MESSAGE_TEXT &record = MessageRecords[2];
  record.TitleToken = TitleId;
  record.TextToken = TextId;
  return RunMessage(&record, Type, Result);
}

// Index 0 is the record of ShowMessageBoxText, 1 that of ShowMessageBoxWithText and 2 that of
// ShowMessageBoxById; larger values give null.
const MESSAGE_TEXT *DialogMessageRecord(UINTN Which) { return Which < 3 ? &MessageRecords[Which] : nullptr; }

// ---- the option list popup --------------------------------------------------------------

VOID BuildOptionListPopup() {
  // The list's item has to be unhooked before the old page goes, as it may be one of the two
  // shared items. After a failed build the popup's root is null, which callers test.
  DropListNodeItem(OptionPopupDialog.OptionPopupRoot);
  FreeDialogPage(&OptionPopupNodes, OptionPopupDialog.OptionPopupRoot);
  if (!BuildDialogPage(OptionPopupRecords, OPTION_POPUP_RECORDS, OptionPopupProperties, OptionPopupKind, &OptionPopupNodes,
                       OptionPopupDialog.OptionPopupRoot))
    return;
  // Allocated once and reused by later builds; ReleaseDialogs frees it.
  if (OptionListItem == nullptr) {
    OptionListItem = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
    if (OptionListItem != nullptr) {
      OptionListItem->Class = ITEM_CLASS_BOARD;
      OptionListItem->Kind = ITEM_KIND_CALLBACK_LIST;
    }
  }
  WidgetNode *list = NodeByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_LIST_KEY);
  NodeItem *own = ItemOf(list);
  // The item that the table builder gave the list is replaced by the shared one, so it is freed
  // here together with its payload.
  if (own != nullptr) {
    HeapFree(own->Payload);
    HeapFree(own);
  }
  list->Item = OptionListItem;
  // When the shared item could not be allocated the node gets the sentinel, which the button
  // handlers and BindOptionListRow recognise and refuse.
  if (list->Item == nullptr) list->Item = NO_NODE_ITEM;
  // The whole page is made clickable and marked as carrying options, not just the list node.
  ForEachNode(OptionPopupDialog.OptionPopupRoot, [](WidgetNode *n) {
    n->SubStyle = BOUND_DATA_OPTIONS;
    n->Clickable = 1;
  });
  PutDialogPage(2, OptionPopupDialog.OptionPopupRoot);
}

// Takes either the popup's root or the list node itself. The list is given a private copy of Item,
// held in OptionPopupBoundItem, so the caller's item is not tied to the page; its payload is still
// shared and must outlive the binding.
VOID BindOptionListRow(WidgetNode *Node, NodeItem *Item) {
  if (Node == nullptr || Item == nullptr || Item == NO_NODE_ITEM) return;
  WidgetNode *list = Node->LayoutKey == OPTION_POPUP_LIST_KEY ? Node : NodeByKey(Node, OPTION_POPUP_LIST_KEY);
  if (list == nullptr) return;
  // When the caller passes the bound item itself, the copying is skipped: the zeroing below would
  // wipe the very data it is to copy.
  if (Item != OptionPopupDialog.OptionPopupBoundItem) {
    if (OptionPopupDialog.OptionPopupBoundItem == nullptr)
      OptionPopupDialog.OptionPopupBoundItem = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
    if (OptionPopupDialog.OptionPopupBoundItem == nullptr) return;
    const UINT8 condition = Item->Condition;
    ZeroBytes(OptionPopupDialog.OptionPopupBoundItem, sizeof(NodeItem));
    OptionPopupDialog.OptionPopupBoundItem->Class = Item->Class;
    OptionPopupDialog.OptionPopupBoundItem->Kind = ITEM_KIND_VALUE;
    OptionPopupDialog.OptionPopupBoundItem->Payload = Item->Payload;
    OptionPopupDialog.OptionPopupBoundItem->Condition = condition;
  }
  NodeItem *old = ItemOf(list);
  // Only an item that is neither of the two shared ones is owned by the node, so only that one is
  // freed.
  if (old != nullptr && old != OptionListItem && old != OptionPopupDialog.OptionPopupBoundItem) {
    HeapFree(old->Payload);
    HeapFree(old);
  }
  list->Item = OptionPopupDialog.OptionPopupBoundItem;
}

// Both tokens must belong to the engine's package, which is why RunOptionListPopup copies foreign
// texts over first. Nothing happens when the popup is not built or its root is of another kind.
VOID SetOptionListTexts(UINT16 TitleToken, UINT16 TextToken) {
  NodeItem *root = ItemOf(OptionPopupDialog.OptionPopupRoot);
  if (root == nullptr || root->Kind != ITEM_KIND_OPTION_POPUP_ROOT) return;
  const INT32 keys[2] = {OPTION_POPUP_KEY_TITLE, OPTION_POPUP_KEY_TEXT};
  const UINT16 tokens[2] = {TitleToken, TextToken};
  for (UINTN i = 0; i < 2; ++i) {
    WidgetNode *n = NodeByKey(OptionPopupDialog.OptionPopupRoot, keys[i]);
    NodeItem *item = ItemOf(n);
    if (item == nullptr || item->Payload == nullptr) continue;
    static_cast<BoardItemData *>(item->Payload)->StringId = tokens[i];
    // The stored token changes without the widget knowing; the raised level marks the text for an
    // update.
    RaiseUpdateLevel(n, NODE_UPDATE_VALUE);
  }
}

// The binding comes second because building puts the plain OptionListItem on the list. Item may be
// the bound item itself, which a rebuild does not free. If the build fails, the null root makes
// the binding do nothing.
VOID RebuildOptionListPopup(NodeItem *Item) {
  BuildOptionListPopup();
  BindOptionListRow(OptionPopupDialog.OptionPopupRoot, Item);
}

// The first test matters when no popup exists: a null root would otherwise equal a null
// ShownPageNode and count as shown.
BOOLEAN OptionPopupShown() {
  return OptionPopupDialog.OptionPopupRoot != nullptr && ShownPageNode == OptionPopupDialog.OptionPopupRoot;
}

namespace {

// A token of another package as a new token of the engine's package (0
// for none).
UINT16 CopyTokenToEngine(EFI_HII_HANDLE Handle, UINT16 Token) {
  // Token 0 is passed on when storing, so the text gets a token of its own and no existing engine
  // string is overwritten. A missing string or a failed store gives 0, which leaves the label
  // without a text.
  if (Token == INVALID_STRING_TOKEN || Token == 0) return 0;
  CHAR16 *text = GetHiiString(Handle != nullptr ? Handle : ENGINE_STRING_HANDLE, Token, nullptr);
  if (text == nullptr) return 0;
  const UINT16 copy = StoreEngineText(0, text);
  FreeAndClear(&text);
  return copy;
}

// Both popup buttons close it without a choice.
VOID CloseWithoutChoice() {
  // Choice and chosen flag are both cleared, since choice 0 is also the index of the first row and
  // cannot say by itself that nothing was picked. The modal loop is only asked to end when a modal
  // run is on.
  OptionPopupChoice = 0;
  OptionPopupDialog.OptionPopupCount = 0;
  FreeAndClear(&OptionPopupDialog.OptionPopupValues);
  OptionPopupChosen = 0;
  if (DialogModal == 1) EndModalLoop();
}

}  // namespace

// Shows the popup and returns the chosen row's index among the visible rows. The caller must have
// put the hidden items at the end of Items. A return of 0 may mean the first row or no choice;
// OptionPopupChosen tells them apart.
UINT16 RunOptionListPopup(EFI_HII_HANDLE HiiHandle, OPTION_POPUP_REQUEST *Request) {
  FreeAndClear(&OptionPopupDialog.OptionPopupValues);
  OptionPopupDialog.OptionPopupCount = 0;
  // Nothing is chosen until this run chooses: a popup that cannot open
  // reports no choice, never the previous run's.
  OptionPopupChosen = 0;
  OptionPopupChoice = 0;
  // The second test also protects the subtraction below: with 2 items and 3 hidden, the 16-bit
  // result would wrap to 65535 rows.
  if (Request->ItemCount == 0 || Request->HiddenCount >= Request->ItemCount) {
    MESSAGE_TEXT none = {};
    none.TitleToken = STR_ERROR;
    none.TextToken = STR_NO_VALID_FILE;
    none.HiiHandle = ENGINE_STRING_HANDLE;
    // This message is not modal: DialogModal is not set on this path, so the function returns
    // right after the page is put up, with nothing chosen.
    ShowConfirmBox(none.TitleToken, none.TextToken, CONFIRM_NO_FILE);
    return OptionPopupChoice;
  }
  const UINT16 visible = (UINT16)(Request->ItemCount - Request->HiddenCount);
  OptionPopupDialog.OptionPopupValues = static_cast<UINT16 *>(AllocZeroPool((UINTN)visible * sizeof(UINT16)));
  if (OptionPopupDialog.OptionPopupValues == nullptr) return OptionPopupChoice;
  // Only the leading visible items are copied: with 5 items of which 2 are hidden, tokens 0 to 2
  // become rows.
  for (UINT16 i = 0; i < visible; ++i) OptionPopupDialog.OptionPopupValues[i] = Request->Items[i].Token;
  OptionPopupDialog.OptionPopupCount = visible;
  OptionPopupDialog.OptionPopupHii = HiiHandle != nullptr ? HiiHandle : ENGINE_STRING_HANDLE;  // null: the engine's own strings
  // Set before the page is built and shown, because RunModal enters the loop only when it finds 1
  // here; the failure path below has to take it back.
  DialogModal = 1;
  OptionPopupChosen = 0;
  OptionPopupChoice = 0;
  BuildOptionListPopup();
  if (OptionPopupDialog.OptionPopupRoot == nullptr) {
    DialogModal = 0;
    return OptionPopupChoice;
  }
  // The widgets are made from the fresh tree before the list is bound and the texts are set, so
  // both changes reach a page that is already attached.
  CreatePageWidgets(OptionPopupDialog.OptionPopupRoot);
  AttachPageWidgets(OptionPopupDialog.OptionPopupRoot, 1);
  // The build has just put the plain item on the list, so a question bound earlier is hooked up
  // again.
  if (OptionPopupDialog.OptionPopupBoundItem != nullptr)
    BindOptionListRow(OptionPopupDialog.OptionPopupRoot, OptionPopupDialog.OptionPopupBoundItem);
  // The labels read the engine's package, so the caller's title and text are copied there first.
  SetOptionListTexts(CopyTokenToEngine(HiiHandle, Request->TitleToken), CopyTokenToEngine(HiiHandle, Request->TextToken));
  ShowPage(OptionPopupDialog.OptionPopupRoot, nullptr);
  GetInputManager()->FocusFirstInLists();
  RunModal();
  // Cleared here for any way out of the loop; OnOptionListOk, for one, does not clear it itself.
  DialogModal = 0;
  // However the popup closed (a row, a button, Esc), its rows' values go.
  FreeAndClear(&OptionPopupDialog.OptionPopupValues);
  OptionPopupDialog.OptionPopupCount = 0;
  return OptionPopupChoice;
}

// Sorts the hidden items behind the visible ones, as RunOptionListPopup needs, and translates the
// answer back to the caller's order. With the items A (hidden), B and C, the rows are B and C;
// choice 1 is C, and Selection becomes 2.
EFI_STATUS EFIAPI ShowOptionListPopup(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count,
                                      UINT16 *Selection) {
  if (Items == nullptr || Selection == nullptr) return EFI_INVALID_PARAMETER;
  // One spare entry keeps the allocation above zero bytes when Count is 0, so a null result can
  // only mean that memory ran out.
  POST_MENU_ITEM *ordered = static_cast<POST_MENU_ITEM *>(AllocZeroPool(((UINTN)Count + 1) * sizeof(POST_MENU_ITEM)));
  if (ordered == nullptr) return EFI_OUT_OF_RESOURCES;
  // This writes to the caller's own array: an unavailable item is still typed as hidden after the
  // call.
  for (UINT16 i = 0; i < Count; ++i)
    if (Items[i].Token == POPUP_UNAVAILABLE_TOKEN) Items[i].Type = POPUP_HIDDEN_HOTKEY;
  UINT16 n = 0;
  // Two passes keep the caller's order within the visible items and within the hidden ones.
  for (UINT16 i = 0; i < Count; ++i)
    if (Items[i].Type != POPUP_HIDDEN_HOTKEY && Items[i].Type != POPUP_HIDDEN_EXIT) ordered[n++] = Items[i];
  const UINT16 shown = n;
  for (UINT16 i = 0; i < Count; ++i)
    if (Items[i].Type == POPUP_HIDDEN_HOTKEY || Items[i].Type == POPUP_HIDDEN_EXIT) ordered[n++] = Items[i];
  OPTION_POPUP_REQUEST request = {TitleToken, Count, ordered, HelpToken, (UINT16)(Count - shown)};
  const UINT16 choice = RunOptionListPopup(Handle, &request);
  // The chosen row back as the index of the first item of its token.
  UINT16 selection = choice;
  // The search goes by token, so if two items share one, the first index is reported. A choice
  // outside the visible rows is passed on unchanged.
  if (choice < shown) {
    for (UINT16 i = 0; i < Count; ++i) {
      if (Items[i].Token == ordered[choice].Token) {
        selection = i;
        break;
      }
    }
  }
  *Selection = selection;
  FreeAndClear(&ordered);
  // Selection is written even when nothing was chosen, so callers must look at the status before
  // they use it.
  return OptionPopupChosen == 1 ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

// Clears the choice, asks the loop to end and shows the return page without a focus item;
// RunOptionListPopup clears DialogModal once the loop has returned.
VOID OnOptionListOk(NodeItem *Item) {
  if (Item == NO_NODE_ITEM) return;
  CloseWithoutChoice();
  if (Session.ReturnPage != nullptr) ShowPage(Session.ReturnPage, nullptr);
}

VOID OnOptionListCancel(NodeItem *Item) {
  if (Item == NO_NODE_ITEM) return;
  CloseWithoutChoice();
  // Cleared before the return page is shown, so that page comes up with no dialog marked as modal.
  // RunOptionListPopup clears it once more, which does no harm.
  DialogModal = 0;
  if (Session.ReturnPage == nullptr) return;
  // The item that had the focus is restored only on the advanced page; other pages are shown
  // without one.
  ShowPage(Session.ReturnPage, Session.ReturnPage == PageRoot(PAGE_ADVANCED) ? Session.ReturnItem : nullptr);
}

// ---- the progress dialog -------------------------------------------------------------------

VOID BuildProgressPage() {
  FreeDialogPage(&ProgressNodes, ProgressDialog.ProgressRoot);
  (VOID)BuildDialogPage(ProgressRecords, PROGRESS_RECORDS, ProgressProperties, ProgressKind, &ProgressNodes,
                         ProgressDialog.ProgressRoot);
  // Nothing in this dialog reacts to the pointer. After a failed build the root is null and the
  // walk does nothing.
  ForEachNode(ProgressDialog.ProgressRoot, [](WidgetNode *n) { n->Clickable = 0; });
}

// Puts three tokens of the engine's package on the title, the text and the percentage line. A
// ValueToken of 0 leaves the line without a text, as on opening. A label without an item or
// payload is skipped and the others are still set.
VOID SetProgressTexts(const MESSAGE_TEXT *Record, UINT16 ValueToken) {
  NodeItem *root = ItemOf(ProgressDialog.ProgressRoot);
  if (root == nullptr || root->Kind != ITEM_KIND_PROGRESS_ROOT || Record == nullptr) return;
  const INT32 keys[3] = {PROGRESS_KEY_TITLE, PROGRESS_KEY_TEXT, PROGRESS_KEY_LINE};
  const UINT16 tokens[3] = {Record->TitleToken, Record->TextToken, ValueToken};
  for (UINTN i = 0; i < 3; ++i) {
    WidgetNode *n = NodeByKey(ProgressDialog.ProgressRoot, keys[i]);
    NodeItem *item = ItemOf(n);
    if (item == nullptr || item->Payload == nullptr) continue;
    static_cast<BoardItemData *>(item->Payload)->StringId = tokens[i];
    RaiseUpdateLevel(n, NODE_UPDATE_VALUE);
  }
}

// Writes the percentage line; Size is in characters. The number stops at 99 and dots stand for the
// rest: 42 gives "Progress: 42%", and 100 with 2 dots gives "Progress: 99%..". The longest line
// has 16 characters plus the terminator, so the caller's 32 are enough.
VOID FormatProgressLine(UINT64 Percent, UINT8 Dots, CHAR16 *Buffer, UINTN Size) {
  if (Buffer == nullptr || Size == 0) return;
  const UINT32 shown = Percent < 99 ? (UINT32)Percent : 99;
  // Room for three dots and the terminator; the loop's own limit of 3 keeps the last element zero
  // even if Dots is larger.
  CHAR16 dots[4] = {};
  for (UINT8 i = 0; Percent >= 100 && i < Dots && i < 3; ++i) dots[i] = u'.';
  FormatText(Buffer, Size, u"Progress: %d%%%s", shown, dots);
}

namespace {

// The bar shows the last percentage (a copy: the control owns its data).
VOID ShowProgressValue() {
  // Returns without a change when the bar has no control, no value is stored or the copy cannot be
  // allocated; the bar then keeps what it had.
  CControl *bar = ControlOfNode(NodeByKey(ProgressDialog.ProgressRoot, PROGRESS_KEY_BAR));
  if (bar == nullptr || ProgressDialog.ProgressValue == nullptr) return;
  auto *copy = static_cast<UINT32 *>(HeapAlloc(sizeof(UINT32)));
  if (copy == nullptr) return;
  *copy = *ProgressDialog.ProgressValue;
  bar->SetBoundData(copy, 100);
}

// Replaces the stored percentage, capped at 100, so 250 becomes 100. On FALSE the old value is
// gone as well and the pointer is null, which ShowProgressValue accepts.
BOOLEAN NewProgressValue(UINT64 Percent) {
  FreeAndClear(&ProgressDialog.ProgressValue);  // the last one goes with the new one
  ProgressDialog.ProgressValue = static_cast<UINT32 *>(AllocZeroPool(sizeof(UINT32)));
  if (ProgressDialog.ProgressValue == nullptr) return FALSE;
  *ProgressDialog.ProgressValue = Percent > 100 ? 100 : (UINT32)Percent;
  return TRUE;
}

VOID SetPointerInputMode(UINT32 Mode) {
  BOARD_POINTER_PROTOCOL *p = FrontEndPointer;
  // Neither a missing provider nor one without this function is an error.
  if (p != nullptr && p->SetInputMode != nullptr) (VOID)p->SetInputMode(p, Mode);  // the provider's; the dialog is drawn either way
}

VOID SetCursorShown(BOOLEAN Shown) {
  CScreen *screen = FindScreen();
  if (screen != nullptr && screen->Cursor != nullptr) screen->Cursor->SetVisible(Shown);
}

// Writes under the two fixed tokens, so updates do not use up new tokens for title and text. A
// text that cannot be stored leaves token 0 in the record.
VOID StoreProgressTexts(const CHAR16 *Title, const CHAR16 *Text) {
  ProgressRecord.TitleToken = StoreEngineText(STR_PROGRESS_TITLE, Title);
  ProgressRecord.TextToken = StoreEngineText(STR_PROGRESS_TEXT, Text);
  ProgressRecord.HiiHandle = ENGINE_STRING_HANDLE;
}

// DialogModal has to be 1 before RunModal, which would otherwise not enter the loop at all. It
// stays 1 between updates and is cleared by PROGRESS_CLOSE.
VOID DrawProgressOnce() {
  DialogModal = 1;
  ShowPage(ProgressDialog.ProgressRoot, nullptr);
  ShowProgressValue();
  RunModal();
}

}  // namespace

// One entry for opening, updating and closing. An open must come before an update, and a close
// undoes the cursor and pointer changes of the open. The page tree is kept after a close and used
// again by the next open. An unknown action does nothing and succeeds.
EFI_STATUS ShowProgressDialog(UINT8 Action, const CHAR16 *Title, const CHAR16 *Text, VOID *Reserved, UINT64 Percent, POST_BOX_KEY *Key) {
  (VOID)Reserved;
  switch (Action) {
    case PROGRESS_OPEN: {
      if (ProgressDialog.ProgressRoot == nullptr) BuildProgressPage();
      if (ProgressDialog.ProgressRoot == nullptr) return EFI_OUT_OF_RESOURCES;
      RaiseUpdateLevel(NodeByKey(ProgressDialog.ProgressRoot, PROGRESS_KEY_BAR), NODE_UPDATE_OPTIONS);
      StoreProgressTexts(Title, Text);
      // Token 0 leaves the percentage line blank until the first update.
      SetProgressTexts(&ProgressRecord, 0);
      ProgressDialog.ProgressDots = 0;
      // Tested before the cursor is hidden and the pointer mode changed, so a failed open leaves
      // both as they were.
      if (!NewProgressValue(Percent)) return EFI_OUT_OF_RESOURCES;
      SetCursorShown(FALSE);
      SetPointerInputMode(POINTER_INPUT_MODE_OFF);
      DrawProgressOnce();
      return EFI_SUCCESS;
    }
    case PROGRESS_UPDATE: {
      StoreProgressTexts(Title, Text);
      // Key is only tested for null here; no key is written to it.
      if (Key == nullptr) return EFI_UNSUPPORTED;
      if (ProgressDialog.ProgressRoot == nullptr) return EFI_NOT_READY;
      if (!NewProgressValue(Percent)) return EFI_OUT_OF_RESOURCES;
      CHAR16 line[32];
      // The line uses the dot count from before the step below. Repeated updates at 100 therefore
      // show no dot, one, two, three and then none again, which shows that work goes on although
      // the number stands still.
      FormatProgressLine(Percent, ProgressDialog.ProgressDots, line, sizeof(line) / sizeof(line[0]));
      if (Percent >= 100) ProgressDialog.ProgressDots = (UINT8)((ProgressDialog.ProgressDots + 1) % 4);
      const UINT16 token = NewStringAllLanguages(EngineHiiHandle, line);
      SetProgressTexts(&ProgressRecord, token == INVALID_STRING_TOKEN ? 0 : token);
      DrawProgressOnce();
      return EFI_SUCCESS;
    }
    case PROGRESS_CLOSE:
      // Pointer mode and cursor are restored before the return page is shown, so that page can be
      // used at once. The tree is not freed; its values and dots are.
      SetPointerInputMode(POINTER_INPUT_MODE_ON);
      SetCursorShown(TRUE);
      DialogModal = 0;
      FreeAndClear(&ProgressDialog.ProgressValue);  // the value goes with its dialog
      ProgressDialog.ProgressDots = 0;
      ShowReturnPage();
      return EFI_SUCCESS;
    default: return EFI_SUCCESS;
  }
}

EFI_STATUS EFIAPI PostManagerProgressHook(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box,
                                          POST_BOX_KEY *PressedKey) {
  (VOID)Box;  // the engine's own box handle: the dialog keeps its own state
  // Without the system table or a console output nothing is shown, and the caller learns that it
  // is too early.
  if (gSupportST == nullptr || gSupportST->ConOut == nullptr) return EFI_NOT_READY;
  // Raised only for the length of this call and lowered whatever the status is, so modal runs
  // started elsewhere do not see it.
  ModalSinglePass = 1;
  const EFI_STATUS status = ShowProgressDialog(Action, Title, Message, Legend, Percent, PressedKey);
  ModalSinglePass = 0;
  return status;
}

// ---- the text entry popup ------------------------------------------------------------------

VOID BuildTextInputPage() {
  // The page is freed and built again for each entry, so its labels are made from the strings
  // stored just before.
  FreeDialogPage(&TextPopupNodes, TextPopupDialog.TextPopupRoot);
  if (!BuildDialogPage(TextPopupRecords, TEXT_POPUP_RECORDS, TextPopupProperties, TextPopupKind, &TextPopupNodes,
                       TextPopupDialog.TextPopupRoot))
    return;
  ForEachNode(TextPopupDialog.TextPopupRoot, [](WidgetNode *n) {
    if (n->LayoutKey == 36864) n->Clickable = 1;
    // Only the entry box is marked as having text limits; the root alone is made clickable above.
    if (n->NodeId == (INT32)TEXT_POPUP_NODE_ENTRY) n->SubStyle = BOUND_DATA_TEXT_LIMITS;
  });
}

// Runs the popup to its end before returning. Buffer is the caller's, is not copied and must stay
// valid throughout. The return value is always null, so it tells nothing about how the popup
// ended.
VOID *ShowTextInputDialog(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Buffer, UINT16 MaxLength) {
  TextPopupDialog.TextPopupBuffer = Buffer;
  // Without a buffer the limit is 0, so there is no room for any character.
  TextPopupDialog.TextPopupMaxLength = Buffer != nullptr ? MaxLength : 0;
  DialogModal = 1;
  FreeDialogPage(&TextPopupNodes, TextPopupDialog.TextPopupRoot);
  const UINT16 ids[2] = {TitleId, PromptId};
  const UINT16 own[2] = {STR_EDIT_BOX, STR_PLEASE_INPUT};
  for (UINTN i = 0; i < 2; ++i) {
    // With no handle given, the caller's ids are ignored and the popup's own two strings are used.
    CHAR16 *text = GetHiiString(HiiHandle != nullptr ? HiiHandle : ENGINE_STRING_HANDLE, HiiHandle != nullptr ? ids[i] : own[i], nullptr);
    if (text == nullptr) continue;
    // Sized for the text and its terminator; FormatText is given the same count in characters.
    CHAR16 *formatted = static_cast<CHAR16 *>(AllocZeroPool((StrLength(text) + 1) * sizeof(CHAR16)));
    if (formatted != nullptr) {
      FormatText(formatted, StrLength(text) + 1, u"%s", text);
      (VOID)StoreEngineText(own[i], formatted);  // a text that cannot be stored leaves the popup's own
    }
    FreeAndClear(&formatted);
    FreeAndClear(&text);
  }
  // Built only after both strings are stored, since the table refers to their tokens.
  BuildTextInputPage();
  if (TextPopupDialog.TextPopupRoot != nullptr) {
    ShowPage(TextPopupDialog.TextPopupRoot, nullptr);
    WidgetNode *entry = FindNodeById(TextPopupDialog.TextPopupRoot, (INT32)TEXT_POPUP_NODE_ENTRY);
    // The entry box gets the focus, so typing works without a click first.
    if (entry != nullptr && entry->Widget != nullptr) GetInputManager()->SetFocusInLists(entry->Widget->GetWidget());
    RunModal();
  }
  // Also reached when the page could not be built, so the modal flag set above does not stay
  // behind.
  DialogModal = 0;
  ShowReturnPage();
  return nullptr;
}

VOID OnTextInputDone(NodeItem *Item) {
  // The test makes sure that the loop is told to quit only while a modal run is on.
  // ShowTextInputDialog shows the return page again after the loop, which repeats this call's work
  // without harm.
  if (DialogModal == 1) {
    DialogModal = 0;
    EndModalLoop();
  }
  ShowReturnPage();
}

// OK is handled as if Enter had been pressed in the entry box, so both ways commit through the
// same code in the control.
VOID OnTextInputEnter(NodeItem *Item) {
  CControl *entry = ControlOfNode(FindNodeById(TextPopupDialog.TextPopupRoot, (INT32)TEXT_POPUP_NODE_ENTRY));
  if (entry != nullptr) (VOID)entry->OnKey(KEY_ACTION_ENTER);  // a commit reports itself and ends the popup
  ShowReturnPage();
}

// ---- the password dialog ---------------------------------------------------------------------

namespace {

// Maps a field to its index in FieldText, FieldLength and FieldSize: 0 current, 1 new, 2 confirm.
// CheckPasswordFields relies on this order. Any other key gives -1, which must be tested before it
// is used as an index.
INTN FieldSlot(INT32 Key) {
  switch (Key) {
    case PASSWORD_KEY_CURRENT: return 0;
    case PASSWORD_KEY_NEW: return 1;
    case PASSWORD_KEY_CONFIRM: return 2;
    default: return -1;
  }
}

// The free needs the full buffer size to wipe it, so the sizes are reset only afterwards. An empty
// slot may be wiped again.
VOID WipeField(UINTN Slot) {
  if (FieldText[Slot] != nullptr) SecureFreePool(reinterpret_cast<VOID **>(&FieldText[Slot]), FieldSize[Slot]);
  FieldText[Slot] = nullptr;
  FieldLength[Slot] = 0;
  FieldSize[Slot] = 0;
}

// The question the fields are bound to, its opcode and its storage.
struct PASSWORD_QUESTION {
  CONTROL_RECORD *Control;
  const UINT8 *Op;
  UINT32 Variable;
  UINT16 Offset;
  // In bytes, as the question's storage; Minimum and Maximum below are compared with lengths in
  // characters.
  UINT16 Width;
  UINT64 Minimum, Maximum;
};

// FALSE for an item without a control or opcode, for a control that is not a password and for a
// storage width of 0. In the first cases Q is not written, so callers must not read it after
// FALSE.
BOOLEAN QuestionOf(NodeItem *Item, PASSWORD_QUESTION *Q) {
  CONTROL_RECORD *control = ControlOfItem(Item);
  const UINT8 *op = control != nullptr ? ControlOpcode(control) : nullptr;
  if (op == nullptr || control->Type != CONTROL_TYPE_PASSWORD) return FALSE;
  *Q = {control, op, control->VariableIndex, GetIfrVarOffset(op), GetIfrStorageWidth(op), GetIfrMinimum(op), GetIfrMaximum(op)};
  return Q->Width != 0;
}

// A zeroed pool copy of a typed text of Width bytes (plus a terminator).
CHAR16 *CheckCopy(UINTN Slot, UINTN Width, UINTN *Length) {
  // The copy has the same zero-padded size whatever was typed, so two copies can be compared over
  // their full width. A field with nothing typed gives an empty text of length 0; null means only
  // that memory ran out.
  auto *copy = static_cast<CHAR16 *>(AllocZeroPool(Width + 2));
  *Length = 0;
  if (copy == nullptr) return nullptr;
  if (FieldText[Slot] != nullptr) {
    UINTN n = FieldLength[Slot];
    // A text longer than the storage is cut to it: a width of 40 bytes keeps at most 20
    // characters.
    if (n * sizeof(CHAR16) > Width) n = Width / sizeof(CHAR16);
    CopyBytes(copy, FieldText[Slot], n * sizeof(CHAR16));
    *Length = n;
  }
  return copy;
}

// A hard-disk password is checked through the drive's service, any other against the record in the
// variable cache. Failure to allocate or to read counts as not accepted.
BOOLEAN CurrentPasswordAccepted(const PASSWORD_QUESTION &Q, const CHAR16 *Typed) {
  if (Q.Variable == VAR_INDEX_HDD_SECURITY) return VerifyHddPassword(Q.Op, Typed, TRUE) == EFI_SUCCESS;
  auto *stored = static_cast<UINT8 *>(AllocZeroPool(Q.Width));
  if (stored == nullptr) return FALSE;
  BOOLEAN same = FALSE;
  EFI_STATUS status = ReadCachedValue(Q.Variable, Q.Offset, Q.Width, stored, 0);
  if (EFI_ERROR(status))
    TraceFailure("reading a stored password", status);
  else
    same = VerifyPassword(stored, Q.Width, Typed, (UINTN)Q.Maximum);
  // The stored record is wiped on the way out, whether it matched or not.
  SecureFreePool(reinterpret_cast<VOID **>(&stored), Q.Width);
  return same;
}

// Stores the new password: on the drive for a hard-disk question, else its
// salted hash in the question's storage. FALSE when nothing was stored.
BOOLEAN StoreNewPassword(const PASSWORD_QUESTION &Q, CHAR16 *Confirm) {
  // The typed text is set as the control's old value first, so it is available while the password
  // is stored and the callback runs. Each way out clears it again.
  SetControlOldValue(Q.Control, Confirm);
  SaveControlOldValue(Q.Control);
  EFI_STATUS status = SetHddPassword(Q.Control, Confirm);
  // Unsupported is not treated as an error here: it means the question is not one for a drive, and
  // its hash goes to the cache instead. Any other status skips this block and is judged below.
  if (status == EFI_UNSUPPORTED) {
    if (Q.Width != PASSWORD_FIELD_SIZE) {
      // The salted hash needs the 40-byte field: a question of another
      // width is never given a password in the clear.
      TraceFailure("a password question too small for its hash", EFI_BAD_BUFFER_SIZE);
      SetControlOldValue(nullptr, nullptr);
      return FALSE;
    }
    CHAR16 *encoded = CopyEncodedPassword(Confirm, Q.Width);
    if (encoded == nullptr) {
      TraceFailure("encoding a password", EFI_OUT_OF_RESOURCES);
      SetControlOldValue(nullptr, nullptr);
      return FALSE;
    }
    status = WriteCachedValue(Q.Variable, Q.Offset, Q.Width, encoded);
    // Confirm belongs to CheckPasswordFields, which wipes and frees it; the comparison keeps it
    // from being freed here as well.
    if (encoded != Confirm) SecureFreePool(reinterpret_cast<VOID **>(&encoded), Q.Width);
  }
  // Judges both ways of storing, the drive's and the cache's, in one place.
  if (EFI_ERROR(status)) {
    TraceFailure("storing a password", status);
    SetControlOldValue(nullptr, nullptr);
    return FALSE;
  }
  RefreshHddSecurityPage();
  // The callback runs only after the password has been stored. If it fails, that is traced, but
  // the password stays and the result is still TRUE.
  if ((Q.Control->Flags & CONTROL_FLAG_CALLBACK) != 0)
    TraceFailure("a password question's callback", InvokeControlCallback(Q.Control, Q.Control->QuestionId, 0, ENGINE_ACTION_CHANGING));
  SetControlOldValue(nullptr, nullptr);  // the typed text is not kept after its callback
  return TRUE;
}

// The field node whose control has the keyboard focus.
WidgetNode *FocusedPasswordField() {
  // Takes the first listener that reports a focused widget and looks for the field owning it. When
  // the focus is on a button or elsewhere the result is null, and the key is dropped by the
  // caller.
  CInputManager *input = GetInputManager();
  CWidget *focused = nullptr;
  for (CKeyListener *l : input->KeyListeners)
    if (l != nullptr && (focused = l->GetFocused()) != nullptr) break;
  WidgetNode *found = nullptr;
  ForEachNode(PasswordDialog.PasswordRoot, [&](WidgetNode *n) {
    if (found == nullptr && IsPasswordFieldKey(n->LayoutKey) && n->Widget != nullptr && n->Widget->GetWidget() == focused) found = n;
  });
  return found;
}

// Each field's control lets go of what it was typed (its buffers are zeroed
// as they are freed).
VOID ClearFieldControls(WidgetNode *Root) {
  // This reaches the copies held by the controls, apart from the buffers in FieldText;
  // ClearPasswordFields does both.
  ForEachNode(Root, [](WidgetNode *n) {
    CControl *control = IsPasswordFieldKey(n->LayoutKey) ? ControlOfNode(n) : nullptr;
    if (control != nullptr) control->SetBoundData(nullptr, 0);
  });
}

}  // namespace

// The order matters: typed texts are wiped and field items freed through the old tree, then the
// tree goes, then the new one is built. The fields still have the table's items afterwards;
// SetupPasswordDialog binds them to a question.
VOID BuildPasswordDialog() {
  ClearPasswordFields(PasswordDialog.PasswordRoot);
  FreePasswordFieldItems(PasswordDialog.PasswordRoot);
  FreeDialogPage(&PasswordNodes, PasswordDialog.PasswordRoot);
  if (!BuildDialogPage(PasswordRecords, PASSWORD_RECORDS, PasswordProperties, PasswordKind, &PasswordNodes,
                       PasswordDialog.PasswordRoot))
    return;
  ForEachNode(PasswordDialog.PasswordRoot, [](WidgetNode *n) {
    if (n->LayoutKey == 24 || IsPasswordFieldKey(n->LayoutKey)) n->Clickable = 1;
    if (IsPasswordFieldKey(n->LayoutKey)) n->SubStyle = BOUND_DATA_TEXT_LIMITS;
  });
  PutDialogPage(1, PasswordDialog.PasswordRoot);
}

// A password counts as stored when the first 16-bit unit of the question's storage is not 0. A
// read error, a storage under 2 bytes or an item that is no password question gives FALSE.
BOOLEAN HasStoredPassword(NodeItem *Item) {
  PASSWORD_QUESTION q;
  if (!QuestionOf(Item, &q)) return FALSE;
  auto *stored = static_cast<UINT8 *>(AllocZeroPool(q.Width));
  if (stored == nullptr) return FALSE;
  const BOOLEAN has = !EFI_ERROR(ReadCachedValue(q.Variable, q.Offset, q.Width, stored, 0)) && q.Width >= 2 && ReadU16(stored) != 0;
  SecureFreePool(reinterpret_cast<VOID **>(&stored), q.Width);
  return has;
}

// Binds the three fields to the question of Item and finds out whether it has a password. Widgets
// should exist by now, because cookies and hidden states are set on the controls. Item must not be
// one of the fields' own items, as those are freed on the way.
VOID SetupPasswordDialog(WidgetNode *Root, NodeItem *Item) {
  if (Root == nullptr || Item == nullptr || Item == NO_NODE_ITEM) return;
  PasswordDialog.PasswordStored = 0;
  PASSWORD_QUESTION q;
  const BOOLEAN known = QuestionOf(Item, &q);
  WidgetNode *currentField = nullptr;
  ForEachNode(Root, [&](WidgetNode *n) {
    n->UpdateLevel = NODE_UPDATE_OPTIONS;
    NodeItem *old = ItemOf(n);
    if (old == nullptr || !IsPasswordFieldKey(n->LayoutKey) || (old->Kind != ITEM_KIND_PASSWORD_FIELD && old->Kind != ITEM_KIND_VALUE)) return;
    // Each field needs a copy of its own: EditPasswordField finds the field by comparing item
    // pointers, and a shared item would match the first field for all three. It is allocated
    // before the old item is freed, so a failure leaves the field as it was.
    NodeItem *copy = CopyAsEngineValue(Item);
    if (copy == nullptr) return;
    if (old == PasswordDialog.PasswordFieldItem) PasswordDialog.PasswordFieldItem = nullptr;
    if (old->Class == ITEM_CLASS_BOARD) HeapFree(old->Payload);
    HeapFree(old->Text);
    HeapFree(old);
    n->Item = copy;
    // The control keeps the item's address as its cookie, and the old item has just been freed, so
    // the cookie has to follow.
    if (CControl *control = ControlOfNode(n)) control->SetActionCookie((UINT64)(UINTN)copy);
    if (n->LayoutKey == PASSWORD_KEY_CURRENT) currentField = n;
  });
  if (currentField == nullptr || !known) return;
  // The question the dialog edits, for the confirm page's clear and retry.
  PasswordDialog.PasswordFieldItem = ItemOf(currentField);
  // For a drive the state comes from the security service, called without a typed password; for
  // other questions the cached storage is examined.
  if (q.Variable == VAR_INDEX_HDD_SECURITY)
    PasswordDialog.PasswordStored = VerifyHddPassword(q.Op, nullptr, FALSE) == EFI_SUCCESS ? 1 : 0;
  else
    PasswordDialog.PasswordStored = HasStoredPassword(Item) ? 1 : 0;
  if (PasswordDialog.PasswordStored) return;
  // No password yet: the current-password row is not shown.
  WidgetNode *row = currentField->Parent;
  // Takes back the update level that the walk above gave to all nodes, since this row is not to be
  // shown.
  currentField->UpdateLevel = NODE_UPDATE_NONE;
  if (row != nullptr) {
    row->UpdateLevel = NODE_UPDATE_NONE;
    for (WidgetNode *c = row->FirstChild; c != nullptr; c = c->Next) c->UpdateLevel = NODE_UPDATE_NONE;
  }
  CControl *control = ControlOfNode(currentField);
  if (control != nullptr) {
    control->SetControlState(CONTROL_HIDDEN);
    control->RegisterFocusable();
  }
  // Covers the whole row, so the label disappears together with its field.
  for (WidgetNode *c = row != nullptr ? row->FirstChild : nullptr; c != nullptr; c = c->Next)
    if (CControl *label = ControlOfNode(c)) label->SetControlState(CONTROL_HIDDEN);
}

// Applies one key to the typed text of the field that owns Item. The text lives in FieldText,
// where CheckPasswordFields reads it. Keys for an item that is not on the page are ignored.
VOID EditPasswordField(WidgetNode *Root, NodeItem *Item, UINT16 Key, UINT32 Action) {
  if (Root == nullptr || Item == nullptr) return;
  WidgetNode *field = nullptr;
  ForEachNode(Root, [&](WidgetNode *n) {
    if (field == nullptr && IsPasswordFieldKey(n->LayoutKey) && n->Item == Item) field = n;
  });
  PASSWORD_QUESTION q;
  if (field == nullptr || !QuestionOf(Item, &q)) return;
  const UINTN slot = (UINTN)FieldSlot(field->LayoutKey);
  // The buffer is made at the first key, so a field that was not used has a null text.
  if (FieldText[slot] == nullptr) {
    const UINTN size = (UINTN)q.Width + sizeof(CHAR16);
    FieldText[slot] = static_cast<CHAR16 *>(AllocZeroPool(size));
    if (FieldText[slot] == nullptr) return;
    FieldSize[slot] = size;
    FieldLength[slot] = 0;
  }
  // A width of 40 bytes gives a buffer of 42, which is 21 characters, so 20 can be typed. A
  // question maximum of 32 is then cut to 20, while one of 12 stays 12.
  const UINTN room = (FieldSize[slot] / sizeof(CHAR16)) - 1;  // a terminator always stays
  const UINTN limit = q.Maximum < room ? (UINTN)q.Maximum : room;
  if (Action == KEY_ACTION_BACKSPACE || Key == CHARACTER_BACKSPACE) {
    // The removed character is overwritten with 0, so the text stays terminated and nothing of it
    // remains behind the end. In an empty field the key does nothing.
    if (FieldLength[slot] > 0) FieldText[slot][--FieldLength[slot]] = 0;
    return;
  }
  // Only printable ASCII, space to tilde, is taken. Other keys and those beyond the limit are
  // dropped without a message.
  if (Key < 0x20 || Key > 0x7E || FieldLength[slot] >= limit) return;
  FieldText[slot][FieldLength[slot]++] = Key;
}

// Variant for a plain character: it finds the focused field itself and turns a backspace character
// into the matching action. The character is only read.
VOID EditPasswordField(UINT16 *Character) {
  if (Character == nullptr) return;
  WidgetNode *field = FocusedPasswordField();
  if (field == nullptr) return;
  EditPasswordField(PasswordDialog.PasswordRoot, ItemOf(field), *Character,
                    *Character == CHARACTER_BACKSPACE ? KEY_ACTION_BACKSPACE : 0);
}

// Compares the typed texts with the question's rules and stored password, stores a new password if
// all fits, and returns the code that OnPasswordDialogOk acts on. It works on padded copies and
// leaves the typed texts to its caller for clearing.
UINT64 CheckPasswordFields(WidgetNode *Root) {
  WidgetNode *field = NodeByKey(Root, PASSWORD_KEY_CONFIRM);
  PASSWORD_QUESTION q;
  if (field == nullptr || !QuestionOf(ItemOf(field), &q)) return PasswordDialog.PasswordResult;
  UINTN length[3] = {};
  CHAR16 *text[3] = {};
  BOOLEAN complete = TRUE;
  for (UINTN i = 0; i < 3; ++i) {
    text[i] = CheckCopy(i, q.Width, &length[i]);
    if (text[i] == nullptr) complete = FALSE;
  }
  UINT64 result = PasswordDialog.PasswordResult;
  if (complete) {
    // For these two stores letter case does not count. All three texts are converted, so that a
    // password set in one case is still accepted when typed in the other.
    if (q.Variable == VAR_INDEX_ENGINE_SETUP || q.Variable == VAR_INDEX_HDD_SECURITY)
      for (UINTN i = 0; i < 3; ++i) UpperCaseLetters(text[i], length[i]);
    const BOOLEAN typedCurrent = length[0] > 0;
    const BOOLEAN accepted = typedCurrent && CurrentPasswordAccepted(q, text[0]);
    // The comparison covers the full width and takes the same time wherever the texts differ; the
    // zero padding of the copies makes this valid for short texts.
    const BOOLEAN sameTexts = length[1] == length[2] && ConstantTimeEqual(text[1], text[2], q.Width);
    const BOOLEAN lengthsFit = q.Minimum <= length[1] && length[1] <= q.Maximum && q.Minimum <= length[2] && length[2] <= q.Maximum;
    // The order decides the case. A wrong current password wins over any other fault. Clearing is
    // tested before the length limits, because two empty new texts would fail a minimum above 0;
    // for a drive they go on to that limit check. With a minimum of 3, two matching texts of 2
    // characters are invalid.
    if (typedCurrent && !accepted)
      result = PASSWORD_CURRENT_WRONG;
    else if (accepted && length[1] == 0 && length[2] == 0 && q.Variable != VAR_INDEX_HDD_SECURITY)
      result = PASSWORD_CLEAR_ASKED;
    else if (!typedCurrent && PasswordDialog.PasswordStored == 1)
      result = PASSWORD_INVALID;
    else if (!lengthsFit || !sameTexts)
      result = PASSWORD_INVALID;
    else if (StoreNewPassword(q, text[2]))
      result = PASSWORD_STORED;
  } else {
    TraceFailure("checking a password", EFI_OUT_OF_RESOURCES);
  }
  // The size is the one CheckCopy allocated, terminator included, so the whole copy is wiped.
  for (UINTN i = 0; i < 3; ++i)
    if (text[i] != nullptr) SecureFreePool(reinterpret_cast<VOID **>(&text[i]), (UINTN)q.Width + 2);
  PasswordDialog.PasswordStored = 0;
  PasswordDialog.PasswordResult = result;
  return result;
}

// Wipes the typed texts and makes the controls drop theirs. A null Root is allowed and leaves just
// the first part, as when no dialog has been built.
VOID ClearPasswordFields(WidgetNode *Root) {
  for (UINTN i = 0; i < 3; ++i) WipeField(i);
  ClearFieldControls(Root);
}

// Returns the live buffer and not a copy: it is valid until the field is wiped, and null until a
// first key was typed. Length is in characters and may be null.
const CHAR16 *PasswordFieldText(UINT32 Key, UINTN *Length) {
  const INTN slot = FieldSlot((INT32)Key);
  if (Length != nullptr) *Length = slot < 0 ? 0 : FieldLength[slot];
  return slot < 0 ? nullptr : FieldText[slot];
}

// Wipes a single field's typed text and leaves the control's own data alone; an unknown key is
// ignored.
VOID FreePasswordFieldText(UINT32 Key) {
  const INTN slot = FieldSlot((INT32)Key);
  if (slot >= 0) WipeField((UINTN)slot);
}

// Widgets are created before the set-up, which writes cookies and hides the current-password row
// through the controls. The function returns once the page is shown, and the rest happens in the
// button handlers.
VOID OpenPasswordDialog(NodeItem *Item) {
  BuildPasswordDialog();
  if (PasswordDialog.PasswordRoot == nullptr) return;
  CreatePageWidgets(PasswordDialog.PasswordRoot);
  AttachPageWidgets(PasswordDialog.PasswordRoot, 1);
  SetupPasswordDialog(PasswordDialog.PasswordRoot, Item);
  ShowPage(PasswordDialog.PasswordRoot, ItemOf(PasswordDialog.PasswordRoot));
  GetInputManager()->FocusFirstInLists();
}

VOID ReopenPasswordDialog() {
  // Setting the dialog up again replaces its fields' items, the one that
  // names the question among them: a copy names it meanwhile.
  PASSWORD_STATE &d = PasswordDialog;
  // Null when no question is known, no page is built or memory ran out; the return page is then
  // shown in place of the dialog.
  NodeItem *item = d.PasswordFieldItem != nullptr && d.PasswordRoot != nullptr ? CopyAsEngineValue(d.PasswordFieldItem) : nullptr;
  if (item == nullptr) {
    ShowReturnPage();
    return;
  }
  // OnPasswordDialogOk has wiped the three fields before it offers a retry; this makes sure of the
  // current one for other callers.
  FreePasswordFieldText(PASSWORD_KEY_CURRENT);
  SetupPasswordDialog(d.PasswordRoot, item);
  // Only the item itself is freed: its payload is the engine's, and the fields have received
  // copies of their own.
  HeapFree(item);
  ShowPage(d.PasswordRoot, ItemOf(d.PasswordRoot));
  GetInputManager()->FocusFirstInLists();
}

// Turns the result of the check into the next page. In the four cases handled here the typed texts
// are wiped before another page is shown, so they do not stay in memory behind a message.
VOID OnPasswordDialogOk(NodeItem *Item) {
  if (Item == NO_NODE_ITEM) return;
  const UINT64 result = CheckPasswordFields(PasswordDialog.PasswordRoot);
  switch (result) {
    case PASSWORD_STORED:
      ClearPasswordFields(PasswordDialog.PasswordRoot);
      // Conditions on the return page may depend on the password just stored, so they are
      // refreshed before the page is shown.
      RefreshFormConditions(Session.ReturnPage);
      ShowReturnPage();
      return;
    case PASSWORD_CLEAR_ASKED:
      ClearPasswordFields(PasswordDialog.PasswordRoot);
      // Nothing is cleared yet: the confirm page carries the code, and PasswordFieldItem, which
      // survives the wiping of the texts, still names the question for it.
      ShowConfirmBox(STR_WARNING, STR_CLEAR_OLD_PASSWORD, CONFIRM_CLEAR_PASSWORD);
      return;
    case PASSWORD_INVALID:
      ClearPasswordFields(PasswordDialog.PasswordRoot);
      ShowConfirmBox(STR_ERROR, STR_INVALID_PASSWORD, CONFIRM_RETRY_PASSWORD);
      return;
    case PASSWORD_CURRENT_WRONG:
      ClearPasswordFields(PasswordDialog.PasswordRoot);
      ShowConfirmBox(STR_ERROR, STR_INVALID_CURRENT, CONFIRM_RETRY_PASSWORD);
      return;
    default: return;
  }
}

// Wipes what was typed and leaves without storing anything. The page tree is kept until the next
// opening builds it anew or ReleaseDialogs frees it.
VOID OnPasswordDialogCancel(NodeItem *Item) {
  if (Item == NO_NODE_ITEM) return;
  ClearPasswordFields(PasswordDialog.PasswordRoot);
  ShowReturnPage();
}
