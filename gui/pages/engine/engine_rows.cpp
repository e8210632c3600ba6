#include "gui/pages/engine/engine_rows.h"

#include "engine/forms/conditions.h"
#include "engine/browser/driver_health.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/page_model.h"
#include "engine/forms/page_tables.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "gui/pages/page_upcalls.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gfx/port/heap.h"
#include "gui/pages/front_end_state.h"
#include "post/boot/boot_options.h"
#include "post/services/hdd_security.h"
#include "post/boot/order_controls.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/device_path.h"
#include "uefi/ifr.h"
#include "uefi/load_option.h"

namespace {

// Engine variables that the dynamic lists name.
constexpr UINT32 VAR_INDEX_DRIVER_FORMS = 4;
constexpr UINT32 VAR_INDEX_BOOT_LIST = 11;
constexpr UINT32 VAR_INDEX_BOOT_LIST_2 = 12;
constexpr UINT32 VAR_INDEX_DRIVER_LIST = 22;
constexpr UINT32 VAR_INDEX_DELETE_BOOT = 9;
constexpr UINT32 VAR_INDEX_DELETE_DRIVER = 25;
// One entry of the driver-forms list: {UINT64 HII handle; UINT16 prompt; UINT16 help}.
constexpr UINTN DRIVER_FORM_ENTRY_SIZE = 12;
// The question header's prompt and variable offset fields.
constexpr UINTN QUESTION_PROMPT_AT = 2;
constexpr UINTN QUESTION_HELP_AT = 4;
constexpr UINTN QUESTION_VAR_OFFSET_AT = 10;
// Room for the text of a list entry's prompt.
constexpr UINTN ENTRY_PROMPT_CHARS = 128;

// A list entry's own copy of its control: the record with its defaults
// tail, and the opcodes (its conditions and the question's scope) it
// points at. Copies are kept in one list so that a payload can be told
// from the engine's own records.
struct DYNAMIC_COPY {
  DYNAMIC_COPY *Next;
  const CONTROL_RECORD *Source;
  UINT8 *Block;  // registered IFR region; the copy's opcodes
  // The control record follows.
};
DYNAMIC_COPY *DynamicCopies = nullptr;

inline CONTROL_RECORD *RecordOf(DYNAMIC_COPY *Copy) { return reinterpret_cast<CONTROL_RECORD *>(Copy + 1); }

DYNAMIC_COPY *FindCopy(const VOID *Payload) {
  if (Payload == nullptr) return nullptr;
  for (DYNAMIC_COPY *c = DynamicCopies; c != nullptr; c = c->Next)
    if (RecordOf(c) == Payload) return c;
  return nullptr;
}

VOID ReleaseCopy(DYNAMIC_COPY *Copy) {
  if (Copy == nullptr) return;
  for (DYNAMIC_COPY **link = &DynamicCopies; *link != nullptr; link = &(*link)->Next) {
    if (*link == Copy) {
      *link = Copy->Next;
      break;
    }
  }
  ReleaseClonedOpcodes(&Copy->Block);
  HeapFree(Copy);
}

const UINT8 *Ptr(UINT64 Address) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Address)); }

// The length of the question at Op with every opcode of its scope (its END
// included), within its buffer.
UINTN QuestionScopeLength(const UINT8 *Op) {
  const UINT8 *end = IfrWalkEnd(Op);
  if (!IfrOpcodeFits(Op, end)) return 0;
  UINTN depth = 0;
  const UINT8 *p = Op;
  while (p != nullptr && IfrOpcodeFits(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth > 0) --depth;
    } else if ((p[1] & 0x80) != 0) {
      ++depth;
    }
    const UINT8 *next = p + (p[1] & 0x7F);
    if (depth == 0) return static_cast<UINTN>(next - Op);
    p = IfrNextOpcode(p, end);
    if (p == nullptr) return static_cast<UINTN>(next - Op);
  }
  return static_cast<UINTN>(IfrReadableLength(Op));
}

// Copies the control's conditions (the bytes from its condition to its
// opcode, when both lie in one buffer) and its question's scope, each by
// its own length, into a new IFR region, and points Copy at them.
UINT8 *CloneEntryOpcodes(CONTROL_RECORD *Copy) {
  const UINT8 *op = Ptr(Copy->Opcode);
  const UINT8 *condition = Ptr(Copy->Condition);
  if (op == nullptr) return nullptr;
  UINTN conditionLength = 0;
  const UINT8 *regionEnd = IfrRegionEnd(op);
  if (condition != nullptr && condition < op && (regionEnd == nullptr || IfrRegionEnd(condition) == regionEnd))
    conditionLength = static_cast<UINTN>(op - condition);
  const UINTN questionLength = QuestionScopeLength(op);
  if (questionLength == 0) return nullptr;
  const UINTN size = conditionLength + questionLength;
  auto *block = static_cast<UINT8 *>(AllocZeroPool(size));
  if (block == nullptr) return nullptr;
  if (EFI_ERROR(RegisterIfrRegion(block, size, reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Copy->HiiHandle))))) {
    FreeAndClear(&block);
    return nullptr;
  }
  if (conditionLength != 0) CopyBytes(block, condition, conditionLength);
  CopyBytes(block + conditionLength, op, questionLength);
  Copy->Condition = conditionLength != 0 ? reinterpret_cast<UINTN>(block) : 0;
  Copy->Opcode = reinterpret_cast<UINTN>(block + conditionLength);
  return block;
}

// A new list entry copy of Control, or null when out of memory.
DYNAMIC_COPY *CopyControl(CONTROL_RECORD *Control) {
  const UINTN recordSize = ControlRecordSize(Control);
  auto *copy = static_cast<DYNAMIC_COPY *>(HeapAllocZero(sizeof(DYNAMIC_COPY) + recordSize));
  if (copy == nullptr) return nullptr;
  CopyBytes(RecordOf(copy), Control, recordSize);
  copy->Source = Control;
  copy->Block = CloneEntryOpcodes(RecordOf(copy));
  if (copy->Block == nullptr) {
    HeapFree(copy);
    return nullptr;
  }
  copy->Next = DynamicCopies;
  DynamicCopies = copy;
  return copy;
}

// After an option rewrite the copy may point at a new block of the engine:
// the copy owns that one from now on.
VOID AdoptOptionBlock(DYNAMIC_COPY *Copy) {
  CONTROL_RECORD *record = RecordOf(Copy);
  const UINT8 *start = Ptr(record->Condition != 0 ? record->Condition : record->Opcode);
  if (start == Copy->Block) return;
  ReleaseClonedOpcodes(&Copy->Block);
  Copy->Block = const_cast<UINT8 *>(start);
}

// Writes Index into the copy's leading EQ_ID_VAL (value) or EQ_ID_VAL_LIST
// (first value), inside the copy's own block.
VOID WriteEntryIndex(DYNAMIC_COPY *Copy, UINT16 Index) {
  CONTROL_RECORD *record = RecordOf(Copy);
  UINT32 variable = GetConditionVariableIndex(record);
  const UINT8 *test = FindSpecialCondition(record, &variable, nullptr);
  if (test == nullptr) return;
  const UINT8 *blockEnd = IfrRegionEnd(Copy->Block);
  if (test < Copy->Block || blockEnd == nullptr || test >= blockEnd) return;
  UINT8 *at = const_cast<UINT8 *>(test);
  if (at[0] == EFI_IFR_EQ_ID_VAL_OP && IfrReadableLength(at) >= sizeof(EFI_IFR_EQ_ID_VAL)) {
    WriteU16(at + offsetof(EFI_IFR_EQ_ID_VAL, Value), Index);
  } else if (at[0] == EFI_IFR_EQ_ID_VAL_LIST_OP && IfrReadableLength(at) >= sizeof(EFI_IFR_EQ_ID_VAL_LIST)) {
    WriteU16(at + offsetof(EFI_IFR_EQ_ID_VAL_LIST, ValueList), Index);
  }
}

// Writes a 16-bit field of the copy's question opcode when its length holds it.
VOID WriteOpcodeU16(CONTROL_RECORD *Copy, UINTN At, UINT16 Value) {
  UINT8 *op = const_cast<UINT8 *>(Ptr(Copy->Opcode));
  if (op != nullptr && IfrReadableLength(op) >= At + 2) WriteU16(op + At, Value);
}

UINT64 CachedVariableSize(UINT32 Index) {
  if (gVariableCache == nullptr || Index >= gVariableCacheCount) return 0;
  if (gVariableCache[Index].Buffer == nullptr || gVariableCache[Index].Size == 0) {
    UINT8 probe = 0;
    if (EFI_ERROR(ReadCachedValue(Index, 0, 1, &probe, 0))) return 0;
  }
  return gVariableCache[Index].Buffer == nullptr ? 0 : gVariableCache[Index].Size;
}

BOOLEAN IsVariableNamed(UINT32 Index, const CHAR16 *Name) {
  const VARIABLE_RECORD *v = GetVariableRecord(Index);
  if (v == nullptr) return FALSE;
  CHAR16 name[VARIABLE_NAME_CHARS + 1];
  CopyBytes(name, v->Name, sizeof v->Name);
  name[VARIABLE_NAME_CHARS] = 0;
  return SameText(name, Name);
}

// The prompt of a list entry: the control's prompt with its first "%d"
// replaced by Number. The prompt comes from a driver's package, so it is
// never used as a format: other '%' characters stay as they are.
VOID EntryPromptText(const CHAR16 *Prompt, UINTN Number, CHAR16 *Out, UINTN Chars) {
  CHAR16 digits[24];
  FormatText(digits, sizeof digits / sizeof digits[0], u"%d", static_cast<int>(Number));
  UINTN o = 0;
  BOOLEAN replaced = FALSE;
  for (UINTN i = 0; Prompt[i] != 0 && o + 1 < Chars; ++i) {
    if (!replaced && Prompt[i] == u'%' && Prompt[i + 1] == u'd') {
      for (UINTN d = 0; digits[d] != 0 && o + 1 < Chars; ++d) Out[o++] = digits[d];
      replaced = TRUE;
      ++i;
      continue;
    }
    Out[o++] = Prompt[i];
  }
  Out[o] = 0;
}

// The visible BBS boot options in list order: the N-th one, or null.
BOOT_OPTION *VisibleBbsOption(UINTN N) {
  for (UINTN i = 0; i < BootOptionCount && BootOptionList != nullptr; ++i) {
    BOOT_OPTION &o = BootOptionList[i];
    if ((o.Attributes & LOAD_OPTION_HIDDEN) != 0 || o.DevicePath == nullptr) continue;
    const UINT8 *path = reinterpret_cast<const UINT8 *>(o.DevicePath);
    if (path[0] != BBS_DEVICE_PATH || path[1] != BBS_BBS_DP) continue;
    if (N-- == 0) return &o;
  }
  return nullptr;
}

UINTN CountVisibleBbsOptions() {
  UINTN n = 0;
  while (VisibleBbsOption(n) != nullptr) ++n;
  return n;
}

// The N-th page of the form-set page list (page flag 0x20), or null.
PAGE_RECORD *FormSetListPage(UINTN N, UINTN *Count) {
  UINTN seen = 0;
  PAGE_RECORD *found = nullptr;
  for (UINT32 i = 0; gPageTable != nullptr && i < gPageTable->Count; ++i) {
    PAGE_RECORD *p = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &p)) || (p->Flags & PAGE_FLAG_RUNTIME_TOP) == 0) continue;
    if (seen == N && found == nullptr) found = p;
    ++seen;
  }
  if (Count != nullptr) *Count = seen;
  return found;
}

// The BBS group titles by device type (the engine's own package).
UINT16 BbsGroupTitle(const BOOT_OPTION *Option) {
  const auto *bbs = reinterpret_cast<const BBS_BBS_DEVICE_PATH *>(Option->DevicePath);
  UINT16 type = ReadU16(&bbs->DeviceType);
  switch (type) {
    case 1: return 108;
    case 2: return (Option->Description != nullptr && SameText(Option->Description, u"USB")) ? 111 : 106;
    case 3: return 107;
    case 4: return 112;
    case 5: return 111;
    case 6: return 109;
    case 0x80: return 110;
    default: return 113;
  }
}

// The number of entries a list can hold: its count is read from a
// variable, so it is clamped to what stands behind the entries.
UINTN ListCapacity(UINT32 Action, const CONTROL_RECORD *Control, UINT32 ListVariable) {
  const UINT8 *op = ControlOpcode(Control);
  if (op != nullptr && op[0] == EFI_IFR_ONE_OF_OP) {
    // Each entry is the 16-bit slot 2 x index of the control's variable.
    const UINT16 width = GetIfrStorageWidth(op);
    const UINT64 size = CachedVariableSize(Control->VariableIndex);
    return size < width ? 0 : static_cast<UINTN>((size - width) / 2 + 1);
  }
  switch (Action) {
    case LIST_ACTION_BOOT: return ListVariable == VAR_INDEX_DRIVER_LIST ? DriverOptionCount : CountBootMenuItems();
    case LIST_ACTION_DRIVER_OPTIONS: return DriverOptionCount;
    case LIST_ACTION_DRIVER_FORMS: {
      const UINT64 size = CachedVariableSize(VAR_INDEX_DRIVER_FORMS);
      return size < 2 ? 0 : static_cast<UINTN>((size - 2) / DRIVER_FORM_ENTRY_SIZE);
    }
    case LIST_ACTION_LEGACY_GROUPS: return CountVisibleBbsOptions();
    case LIST_ACTION_FORM_SET_PAGES: {
      UINTN count = 0;
      FormSetListPage(0, &count);
      return count;
    }
    default: return 0xFFFF;
  }
}

UINT16 NewEntryToken(EFI_HII_HANDLE Handle, const CHAR16 *Text) {
  if (Text == nullptr) return INVALID_STRING_TOKEN;
  return NewStringAllLanguages(Handle, Text);
}

// The prompt token of a list entry's copy goes into its opcode for these.
BOOLEAN TakesPromptToken(UINT8 OpCode) {
  switch (OpCode) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP: return TRUE;
    default: return FALSE;
  }
}

BOOLEAN TakesHelpToken(UINT8 OpCode) {
  switch (OpCode) {
    case EFI_IFR_TEXT_OP:
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_RESET_BUTTON_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP: return TRUE;
    default: return FALSE;
  }
}

// The page index remembered from the last page built with its lists.
UINT16 RememberedListParent = 0;

NodeItem *NewEngineItem(UINT32 Kind, CONTROL_RECORD *Control) {
  auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  if (item == nullptr) return nullptr;
  item->Class = ITEM_CLASS_ENGINE;
  item->Kind = Kind;
  item->Payload = Control;
  return item;
}

WidgetNode *NewRowNode(UINT32 Kind, CONTROL_RECORD *Control) {
  auto *node = static_cast<WidgetNode *>(HeapAllocZero(sizeof(WidgetNode)));
  if (node == nullptr) return nullptr;
  node->Item = NewEngineItem(Kind, Control);
  if (node->Item == nullptr) {
    HeapFree(node);
    return nullptr;
  }
  node->UpdateLevel = NODE_UPDATE_OPTIONS;
  return node;
}

VOID FreeRowItem(NodeItem *Item) {
  if (Item == nullptr) return;
  FreeOneOfOptions(Item);
  HeapFree(Item->Text);
  HeapFree(Item);
}

// Sets the payload of a row and its children.
VOID SetRowPayload(WidgetNode *Row, CONTROL_RECORD *Control) {
  if (NodeItem *item = ItemOf(Row)) item->Payload = Control;
  UINTN n = 0;
  for (WidgetNode *c = Row->FirstChild; c != nullptr && n < 3; c = c->Next, ++n)
    if (NodeItem *item = ItemOf(c)) item->Payload = Control;
}

BOOLEAN IsDynamicList(const CONTROL_RECORD *Control, const VARIABLE_RECORD **Record) {
  if (Control == nullptr) return FALSE;
  const VARIABLE_RECORD *record = nullptr;
  if (GetSpecialControlKind(Control, &record) != DYNAMIC_LIST_KIND) return FALSE;
  if (Record != nullptr) *Record = record;
  return TRUE;
}

CONTROL_RECORD *PageControl(PAGE_RECORD *Page, UINT32 I) {
  return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(Page)[I]);
}

}  // namespace

VOID FillHddSecurityCache(UINT16 Drive) {
  const UINT64 size = CachedVariableSize(VAR_INDEX_HDD_SECURITY);
  UINT8 record[IDE_SECURITY_CONFIG_SIZE] = {};
  const UINTN kept = size < sizeof record ? static_cast<UINTN>(size) : sizeof record;
  if (kept < IDE_SECURITY_USER_PASSWORD_OFFSET) {
    DebugPrint(0, "The hard-disk security record holds %d bytes\n", static_cast<UINT32>(size));
    return;
  }
  EFI_STATUS status = ReadCachedValue(VAR_INDEX_HDD_SECURITY, 0, kept, record, 0);
  if (!EFI_ERROR(status)) {
    FillHddSecurityRecord(record, Drive);
    status = WriteCachedValue(VAR_INDEX_HDD_SECURITY, 0, kept, record);
  }
  if (EFI_ERROR(status)) TraceFailure("the hard-disk security record", status);
}

const UINT8 *ControlOpcode(const CONTROL_RECORD *Control) { return Control == nullptr ? nullptr : Ptr(Control->Opcode); }

EFI_HII_HANDLE ControlHiiHandle(const CONTROL_RECORD *Control) {
  return Control == nullptr ? nullptr : reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Control->HiiHandle));
}

UINT32 SpecialRecordAction(const VARIABLE_RECORD *Record) { return Record == nullptr ? 0 : ReadU32(&Record->VarStoreId); }
UINT32 SpecialRecordFlags(const VARIABLE_RECORD *Record) { return Record == nullptr ? 0 : ReadU32(&Record->Attributes); }

VOID ConfigureValueNode(WidgetNode *Node, const CONTROL_RECORD *Control) {
  if (Node == nullptr || Control == nullptr) return;
  UINT32 style = 0, sub = 0, layout = 0;
  INT32 id = 0;
  UINT8 clickable = 0;
  switch (Control->Type) {
    case CONTROL_TYPE_REF:
    case CONTROL_TYPE_ACTION: style = BOUND_TEXT, sub = BOUND_DATA_TEXT_LIMITS, layout = LAYOUT_TEXT, id = ROW_NODE_BUTTON, clickable = 1; break;
    case CONTROL_TYPE_LABEL: style = BOUND_TEXT, sub = BOUND_DATA_TEXT_LIMITS, layout = LAYOUT_TEXT, id = ROW_NODE_TEXT; break;
    case CONTROL_TYPE_TEXT: style = BOUND_TEXT, layout = LAYOUT_TEXT, id = ROW_NODE_TEXT_VALUE; break;
    case CONTROL_TYPE_DATE: style = BOUND_DATE, sub = BOUND_DATA_TEXT_LIMITS, layout = LAYOUT_DATE_PICKER, id = ROW_NODE_DATE, clickable = 1; break;
    case CONTROL_TYPE_TIME: style = BOUND_TIME, sub = BOUND_DATA_TEXT_LIMITS, layout = LAYOUT_TIME_PICKER, id = ROW_NODE_TIME, clickable = 1; break;
    case CONTROL_TYPE_ONE_OF: style = BOUND_OPTION_TEXT, sub = BOUND_DATA_OPTIONS, layout = LAYOUT_COMBO_BOX, id = ROW_NODE_COMBO_BOX, clickable = 1; break;
    case CONTROL_TYPE_CHECKBOX: style = BOUND_BOOLEAN, layout = LAYOUT_SWITCH, id = ROW_NODE_SWITCH, clickable = 1; break;
    case CONTROL_TYPE_NUMERIC: {
      const UINT8 *op = ControlOpcode(Control);
      const UINT8 flags = (op != nullptr && op[0] == EFI_IFR_NUMERIC_OP) ? IfrU8(op, offsetof(EFI_IFR_NUMERIC, Flags)) : 0x20;
      const BOOLEAN isSigned = (flags & 0x30) == 0;
      UINT32 index = 4;
      switch (GetIfrStorageWidth(op)) {
        case 1: index = 0; break;
        case 2: index = 1; break;
        case 4: index = 2; break;
        case 8: index = 3; break;
        default: break;
      }
      if (index < 4) {
        style = isSigned ? BOUND_INT8 + index : BOUND_UINT8 + index;
        sub = isSigned ? BOUND_DATA_INT8 + index : BOUND_DATA_UINT8 + index;
      }
      layout = LAYOUT_INPUT_BOX, id = ROW_NODE_INPUT_BOX, clickable = 1;
      break;
    }
    case CONTROL_TYPE_PASSWORD: style = BOUND_STRING, sub = BOUND_DATA_TEXT_LIMITS, layout = LAYOUT_INPUT_BOX, id = ROW_NODE_PASSWORD, clickable = 1; break;
    case CONTROL_TYPE_STRING: style = BOUND_TEXT, sub = BOUND_DATA_TEXT_LIMITS, layout = LAYOUT_INPUT_BOX, id = ROW_NODE_INPUT_BOX, clickable = 1; break;
    default: break;
  }
  Node->ValueStyle = style;
  Node->SubStyle = sub;
  Node->LayoutTypeId = layout;
  Node->NodeId = id;
  Node->Clickable = clickable;
  if (Control->Type == CONTROL_TYPE_ONE_OF) BuildOneOfOptions(ItemOf(Node));
}

VOID FreeOneOfOptions(NodeItem *Item) {
  if (Item == nullptr || Item->Options == nullptr) return;
  auto *list = static_cast<OneOfOptionList *>(Item->Options);
  HeapFree(list->Entries);
  HeapFree(list);
  Item->Options = nullptr;
}

VOID BuildOneOfOptions(NodeItem *Item) {
  CONTROL_RECORD *control = ControlOfItem(Item);
  if (control == nullptr) return;
  FreeOneOfOptions(Item);
  EFI_HII_HANDLE handle = ControlHiiHandle(control);
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  EFI_STATUS status = GetOptionList(control, &handle, &tokens, &values, &count, nullptr, nullptr);
  if (EFI_ERROR(status)) TraceFailure("no option list of a one-of row", status);
  auto *list = static_cast<OneOfOptionList *>(HeapAllocZero(sizeof(OneOfOptionList)));
  if (list != nullptr) {
    list->HiiHandle = handle;
    if (count != 0 && tokens != nullptr && values != nullptr) {
      list->Entries = static_cast<OneOfOption *>(HeapAllocArray(count, sizeof(OneOfOption)));
      if (list->Entries != nullptr) {
        list->Count = count;
        for (UINT16 i = 0; i < count; ++i) list->Entries[i] = {tokens[i], values[i]};
      }
    }
    Item->Options = list;
  }
  FreeAndClear(&tokens);
  FreeAndClear(&values);
}

WidgetNode *BuildControlRow(WidgetNode *Parent, CONTROL_RECORD *Control) {
  if (Control == nullptr) return nullptr;
  WidgetNode *row = NewRowNode(ITEM_KIND_ROW, Control);
  if (row == nullptr) return nullptr;
  row->Item->Handler = PageUpcalls.ShowRowHelp;
  row->LayoutTypeId = LAYOUT_FLOW_CONTAINER;
  row->NodeId = ROW_NODE_CONTAINER;
  row->Clickable = 1;
  AppendChildNode(Parent, row);

  const UINT8 *op = ControlOpcode(Control);
  const BOOLEAN subtitle = op != nullptr && op[0] == EFI_IFR_SUBTITLE_OP;
  const BOOLEAN ref = Control->Type == CONTROL_TYPE_REF;
  WidgetNode *prompt = NewRowNode(ITEM_KIND_PROMPT, Control);
  if (prompt != nullptr) {
    prompt->ValueStyle = BOUND_TEXT;
    prompt->SubStyle = BOUND_DATA_TEXT_LIMITS;
    if (ref) {
      prompt->LayoutTypeId = LAYOUT_BUTTON;
      prompt->NodeId = ROW_NODE_BUTTON;
      prompt->Clickable = 1;
    } else {
      prompt->LayoutTypeId = LAYOUT_TEXT;
      prompt->NodeId = subtitle                                  ? ROW_NODE_SUBTITLE
                       : Control->Type == CONTROL_TYPE_TEXT      ? ROW_NODE_TEXT_PROMPT
                       : Control->Type == CONTROL_TYPE_CHECKBOX  ? ROW_NODE_CHECKBOX_PROMPT
                       : Control->Type == CONTROL_TYPE_ONE_OF    ? ROW_NODE_ONE_OF_PROMPT
                                                                 : ROW_NODE_TEXT;
    }
    AppendChildNode(row, prompt);
  }
  if (!subtitle && !ref) {
    WidgetNode *value = NewRowNode(ITEM_KIND_VALUE, Control);
    if (value != nullptr) {
      AppendChildNode(row, value);
      ConfigureValueNode(value, Control);
      value->UpdateLevel = NODE_UPDATE_OPTIONS;
    }
  }
  return row;
}

const CONTROL_RECORD *DynamicCopySource(const VOID *Payload) {
  DYNAMIC_COPY *copy = FindCopy(Payload);
  return copy == nullptr ? nullptr : copy->Source;
}

VOID FreeControlRow(WidgetNode *Row) {
  if (Row == nullptr) return;
  for (WidgetNode *c = Row->FirstChild; c != nullptr;) {
    WidgetNode *next = c->Next;
    FreeControlRow(c);
    c = next;
  }
  NodeItem *item = ItemOf(Row);
  if (item != nullptr) {
    // The row container owns its entry's copy.
    if (item->Kind == ITEM_KIND_ROW) ReleaseCopy(FindCopy(item->Payload));
    FreeRowItem(item);
  }
  FreePropertyList(Row->Properties);
  HeapFree(Row);
}

VOID FillSpecialControlTexts(WidgetNode *Node, CONTROL_RECORD *Copy, UINT8 Mode) {
  if (Copy == nullptr || Copy->Type != CONTROL_TYPE_REF) return;
  const VARIABLE_RECORD *record = nullptr;
  const UINT16 kind = GetSpecialControlKind(Copy, &record);
  if (kind == NO_SPECIAL_KIND) return;
  if (Mode == 1) {
    NodeItem *item = ItemOf(Node);
    if (item == nullptr || item->Class != ITEM_CLASS_ENGINE) return;
  }
  const UINT8 *op = ControlOpcode(Copy);
  if (op == nullptr) return;
  EFI_HII_HANDLE handle = ControlHiiHandle(Copy);
  UINT16 prompt = INVALID_STRING_TOKEN;
  switch (SpecialRecordAction(record)) {
    case LIST_ACTION_BOOT:
      prompt = NewEntryToken(handle, GetBootMenuItemName(kind, 1, 0));
      break;
    case LIST_ACTION_DRIVER_FORMS: {
      UINT16 count = 0;
      if (EFI_ERROR(ReadCachedValue(VAR_INDEX_DRIVER_FORMS, 0, 2, &count, 0)) || kind >= count) break;
      if (2 + (UINT64)(kind + 1) * DRIVER_FORM_ENTRY_SIZE > CachedVariableSize(VAR_INDEX_DRIVER_FORMS)) break;
      UINT8 entry[DRIVER_FORM_ENTRY_SIZE];
      if (EFI_ERROR(ReadCachedValue(VAR_INDEX_DRIVER_FORMS, 2 + kind * DRIVER_FORM_ENTRY_SIZE, sizeof entry, entry, 0))) break;
      Copy->HiiHandle = ReadU64(entry);
      Copy->HelpToken = ReadU16(entry + 10);
      WriteOpcodeU16(Copy, QUESTION_HELP_AT, Copy->HelpToken);
      prompt = ReadU16(entry + 8);
      break;
    }
    case LIST_ACTION_LEGACY_GROUPS: {
      BOOT_OPTION *option = VisibleBbsOption(kind);
      if (option == nullptr) break;
      CHAR16 *title = GetHiiString(ENGINE_STRING_HANDLE, BbsGroupTitle(option), nullptr);
      prompt = NewEntryToken(handle, title);
      FreeAndClear(&title);
      break;
    }
    case LIST_ACTION_FORM_SET_PAGES: {
      PAGE_RECORD *page = FormSetListPage(kind, nullptr);
      if (page == nullptr) break;
      CHAR16 *title = GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(page->HiiHandle)), page->TitleToken, nullptr);
      prompt = NewEntryToken(handle, title);
      FreeAndClear(&title);
      // The form set's help value (its subclass) becomes the help.
      for (UINTN i = 0; i < FormSetEntryCount && FormSetEntries != nullptr; ++i) {
        if (reinterpret_cast<UINTN>(FormSetEntries[i].HiiHandle) != page->HiiHandle || FormSetEntries[i].SubClass == 0) continue;
        Copy->HelpToken = FormSetEntries[i].SubClass;
        if (TakesHelpToken(op[0])) WriteOpcodeU16(Copy, QUESTION_HELP_AT, Copy->HelpToken);
        break;
      }
      Copy->TargetPageIndex = page->PageIndex;
      // The page that lists the form sets is their parent, also for the
      // engine's placing of a form set added while setup runs.
      if (Mode == 1) RememberedListParent = DynamicFormSetParentPage = Copy->PageIndex;
      page->ParentPageIndex = RememberedListParent;
      break;
    }
    case LIST_ACTION_HARD_DISKS: {
      // The drive's record is refreshed; its title is the token the refresh gives.
      const UINT16 token = UpdateHddSecurityVariable(kind);
      FillHddSecurityCache(kind);
      if (token == 0) break;
      CHAR16 *title = GetHiiString(ENGINE_STRING_HANDLE, token, nullptr);
      prompt = NewEntryToken(handle, title);
      FreeAndClear(&title);
      break;
    }
    case LIST_ACTION_DRIVER_HEALTH:
    case LIST_ACTION_CONTROLLER_HEALTH: {
      CHAR16 *name = SpecialRecordAction(record) == LIST_ACTION_DRIVER_HEALTH ? GetDriverHealthName(kind)
                                                                              : GetControllerHealthName(GetDriverHealthEntry(kind));
      prompt = NewEntryToken(handle, name);
      FreeAndClear(&name);
      break;
    }
    default: break;
  }
  if (prompt == INVALID_STRING_TOKEN || !TakesPromptToken(op[0])) return;
  Copy->PromptToken = prompt;
  WriteOpcodeU16(Copy, QUESTION_PROMPT_AT, prompt);
}

VOID BuildControlRows(WidgetNode **Cursor, CONTROL_RECORD *Control, const VARIABLE_RECORD *Record, UINT8 Mode) {
  if (Cursor == nullptr || Control == nullptr) return;
  const UINT32 action = SpecialRecordAction(Record);
  EFI_HII_HANDLE handle = ControlHiiHandle(Control);
  if ((SpecialRecordFlags(Record) & SPECIAL_FLAG_REFRESH_LIST) != 0) {
    EFI_STATUS status = SendQuestionCallback(handle, Control->QuestionId, static_cast<UINT64>(-2));
    if (EFI_ERROR(status)) TraceFailure("a list's refresh request", status);
  }
  UINT32 v = 0;
  (VOID) FindSpecialControlInfo(Control, &v, 0);  // resolves the list variable; the condition itself is read below
  RefreshCachedVariable(VAR_INDEX_DRIVER_FORMS);

  UINTN n = 1;
  if (!IsVariableNamed(v, u"PlatformLangCodes")) {
    UINT16 count = 0;
    if (EFI_ERROR(ReadCachedValue(v, 0, 2, &count, 0))) {
      SettingWritten = 0;
      return;
    }
    n = count;
    const UINTN capacity = ListCapacity(action, Control, v);
    if (n > capacity) n = capacity;
  }

  const UINT8 *op = ControlOpcode(Control);
  const BOOLEAN oneOf = op != nullptr && op[0] == EFI_IFR_ONE_OF_OP;
  const BOOLEAN bootList = v == VAR_INDEX_BOOT_LIST || v == VAR_INDEX_BOOT_LIST_2;
  const BOOLEAN loadOptionList = bootList || v == VAR_INDEX_DRIVER_LIST;
  const UINT32 cv = Control->VariableIndex;
  const BOOLEAN hiddenCounted = loadOptionList && cv != VAR_INDEX_DELETE_BOOT && cv != 10 && cv != 24 && cv != VAR_INDEX_DELETE_DRIVER;
  UINTN hidden = 0;
  for (UINTN i = 0; i < n; ++i) {
    if (Control->Opcode == 0 || Control->Condition == 0) break;
    if (bootList && !oneOf && IsBootMenuItemDisabled(i, 1, 0, 1)) continue;
    if (hiddenCounted) {
      const BOOLEAN driver = v == VAR_INDEX_DRIVER_LIST;
      BOOT_OPTION *list = driver ? DriverOptionList : BootOptionList;
      const UINTN count = driver ? DriverOptionCount : BootOptionCount;
      if (list != nullptr && i < count && (list[i].Attributes & LOAD_OPTION_HIDDEN) != 0) {
        ++hidden;
        continue;
      }
    }
    DYNAMIC_COPY *copy = CopyControl(Control);
    if (copy == nullptr) {
      TraceFailure("out of memory for a list entry", EFI_OUT_OF_RESOURCES);
      continue;
    }
    CONTROL_RECORD *record = RecordOf(copy);
    const UINT16 index = static_cast<UINT16>(oneOf && (v == VAR_INDEX_BOOT_LIST || v == VAR_INDEX_DRIVER_LIST) ? i - hidden : i);
    WriteEntryIndex(copy, index);
    if (oneOf) {
      CHAR16 *prompt = GetHiiString(handle, GetIfrPrompt(op), nullptr);
      CHAR16 text[ENTRY_PROMPT_CHARS];
      EntryPromptText(prompt != nullptr && prompt[0] != 0 ? prompt : u" ", i - hidden + 1, text, ENTRY_PROMPT_CHARS);
      FreeAndClear(&prompt);
      const UINT16 token = NewStringAllLanguages(handle, text);
      if (token == INVALID_STRING_TOKEN) {
        ReleaseCopy(copy);
        break;
      }
      record->PromptToken = token;
      WriteOpcodeU16(record, QUESTION_PROMPT_AT, token);
      WriteOpcodeU16(record, QUESTION_VAR_OFFSET_AT, static_cast<UINT16>(2 * index));
      EFI_STATUS status = EFI_SUCCESS;
      switch (action) {
        case LIST_ACTION_BOOT:
          if (cv == VAR_INDEX_BOOT_ORDER) status = BuildBootOrderOptions(record, index);
          break;
        case LIST_ACTION_LANGUAGES:
          if (LanguageList != nullptr) status = BuildLanguageOptions(record);
          break;
        case LIST_ACTION_LEGACY_GROUPS: status = BuildLegacyDevOrderOptions(record, index); break;
        case LIST_ACTION_DRIVER_OPTIONS:
          if (cv == VAR_INDEX_DRIVER_ORDER) status = BuildDriverOrderOptions(record, index);
          break;
        default: break;
      }
      if (EFI_ERROR(status)) TraceFailure("a list entry's options", status);
      AdoptOptionBlock(copy);
      if (i > 0 && (action == LIST_ACTION_BOOT || action == LIST_ACTION_LEGACY_GROUPS || action == LIST_ACTION_DRIVER_OPTIONS))
        (VOID) GetControlConditionState(record);  // evaluated for its side effects on the entry's state
    }
    WidgetNode *node = *Cursor;
    FillSpecialControlTexts(node, record, Mode);
    if (Mode == 1) {
      if (BuildControlRow(node, record) == nullptr) ReleaseCopy(copy);
      continue;
    }
    if (node == nullptr) {
      ReleaseCopy(copy);
      break;
    }
    NodeItem *item = ItemOf(node);
    DYNAMIC_COPY *old = item != nullptr ? FindCopy(item->Payload) : nullptr;
    SetRowPayload(node, record);
    ReleaseCopy(old);
    *Cursor = node->Next;
  }
  SettingWritten = 0;
}

VOID RebuildPageRows(WidgetNode *FormNode, PAGE_RECORD *Page) {
  Session.RowsRebuilt = 0;
  WidgetNode *form = FindFormNode(FormNode);
  if (form == nullptr || Page == nullptr) return;
  WidgetNode *cursor = form->FirstChild;
  if (cursor != nullptr && cursor->NodeId == ROW_NODE_FORM_HEADER) cursor = cursor->Next;
  BOOLEAN rebuilt = FALSE;
  for (UINT32 i = 0; i < Page->ControlCount; ++i) {
    CONTROL_RECORD *control = PageControl(Page, i);
    Session.RebuiltListPage =
        (control->VariableIndex == VAR_INDEX_DELETE_BOOT || control->VariableIndex == VAR_INDEX_DELETE_DRIVER) ? 1 : 0;
    const VARIABLE_RECORD *record = nullptr;
    if (!IsDynamicList(control, &record)) {
      if (cursor != nullptr) cursor = cursor->Next;
      continue;
    }
    // The run of rows at the cursor that show entries of this list.
    WidgetNode *before = cursor != nullptr ? cursor->Previous : nullptr;
    while (cursor != nullptr && ItemOf(cursor) != nullptr && DynamicCopySource(ItemOf(cursor)->Payload) == control) {
      WidgetNode *next = cursor->Next;
      RemoveChildNode(form, cursor);
      FreeControlRow(cursor);
      cursor = next;
    }
    // The new rows are appended at the end and moved to where the old run stood.
    WidgetNode *last = form->FirstChild;
    while (last != nullptr && last->Next != nullptr) last = last->Next;
    WidgetNode *parent = form;
    BuildControlRows(&parent, control, record, 1);
    WidgetNode *first = last != nullptr ? last->Next : form->FirstChild;
    if (first != nullptr && first != cursor) {
      WidgetNode *tail = first;
      while (tail->Next != nullptr) tail = tail->Next;
      if (cursor != nullptr) {
        // Unlink [first, tail] from the end ...
        if (first->Previous != nullptr) first->Previous->Next = nullptr;
        if (form->FirstChild == first) form->FirstChild = nullptr;
        // ... and put it between before and cursor.
        first->Previous = before;
        if (before != nullptr) before->Next = first;
        else form->FirstChild = first;
        tail->Next = cursor;
        cursor->Previous = tail;
      }
    }
    rebuilt = TRUE;
  }
  if (rebuilt) {
    ApplyLayoutProperties(form, PageUpcalls.AdvancedRowProperties);
    Session.RowsRebuilt = 1;
    form->UpdateLevel = NODE_UPDATE_REBUILD;
  }
}

VOID RebuildDynamicRows() {
  for (UINT32 p = 0; gPageTable != nullptr && p < gPageTable->Count; ++p) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(p, &page))) continue;
    WidgetNode *pageNode = PageUpcalls.FindOpenAdvancedPage(static_cast<UINT16>(p));
    NodeItem *pageItem = ItemOf(pageNode);
    if (pageItem == nullptr) continue;
    const auto *shown = static_cast<const PAGE_RECORD *>(pageItem->Payload);
    if (shown != nullptr && (shown->FormId != page->FormId || shown->PageIndex != page->PageIndex)) continue;
    pageItem->Payload = page;
    WidgetNode *form = FindFormNode(pageNode);
    if (NodeItem *formItem = ItemOf(form)) formItem->Payload = page;
    if (form == nullptr) continue;
    WidgetNode *row = form->FirstChild;
    if (row != nullptr && row->NodeId == ROW_NODE_FORM_HEADER) {
      for (WidgetNode *c = row->FirstChild; c != nullptr; c = c->Next)
        if (NodeItem *item = ItemOf(c); item != nullptr && item->Kind == ITEM_KIND_BREADCRUMB) item->Payload = page;
      row = row->Next;
    }
    for (UINT32 i = 0; i < page->ControlCount && row != nullptr; ++i) {
      CONTROL_RECORD *control = PageControl(page, i);
      NodeItem *rowItem = ItemOf(row);
      if (rowItem == nullptr || rowItem->Kind != ITEM_KIND_ROW) {
        row = row->Next;
        continue;
      }
      const VARIABLE_RECORD *record = nullptr;
      if (IsDynamicList(control, &record)) {
        BuildControlRows(&row, control, record, 0);
        continue;
      }
      SetRowPayload(row, control);
      row = row->Next;
    }
  }
}

PAGE_RECORD *FindEnginePage(UINT16 FormId) {
  ENGINE_PAGE_LOCATOR locator{FormId, BOARD_FORM_SET_GUID};
  return FindEnginePageOfItem(&locator);
}

PAGE_RECORD *FindEnginePageOfItem(const ENGINE_PAGE_LOCATOR *Locator) {
  if (Locator == nullptr || Locator->FormId > 0xFFFF) return nullptr;
  UINT16 index = 0;
  if (EFI_ERROR(FindPageByFormSetGuid(&Locator->FormSetGuid, static_cast<UINT16>(Locator->FormId), &index))) return nullptr;
  PAGE_RECORD *page = nullptr;
  return EFI_ERROR(GetPageRecord(index, &page)) ? nullptr : page;
}

WidgetNode *FindFormNode(WidgetNode *Node) {
  if (Node == nullptr) return nullptr;
  NodeItem *item = ItemOf(Node);
  if (item != nullptr && item->Kind == ITEM_KIND_FORM) return Node;
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) {
    WidgetNode *found = FindFormNode(c);
    if (found == nullptr) continue;
    CWidget *widget = found->Widget != nullptr ? found->Widget->GetWidget() : nullptr;
    if (widget == nullptr || widget->IsVisible()) return found;
  }
  return nullptr;
}
