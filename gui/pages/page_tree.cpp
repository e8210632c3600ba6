#include "gui/pages/page_tree.h"

#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/label.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"

namespace {

// Widget ids of the pages on the desktop: one per page item, from a
// counter, so that no two pages share one whatever their addresses are.
struct PAGE_ID {
  NodeItem *Item;
  UINT32 Id;
};
PAGE_ID *PageIds = nullptr;
UINT32 PageIdCount = 0;
UINT32 PageIdCapacity = 0;
UINT32 NextPageId = PAGE_WIDGET_ID_FIRST;

struct ID_RANGE {
  UINT16 First, Last;
  PROPERTY_SCALING Scaling;
};

// Value sizes and scaling by property id; ids outside every range are not
// properties.
constexpr ID_RANGE PropertyRanges[] = {
    {301, 301, PROPERTY_SIGNED_X},     {322, 322, PROPERTY_SIGNED_X},     {333, 334, PROPERTY_SIGNED_X},
    {302, 302, PROPERTY_SIGNED_Y},     {323, 323, PROPERTY_SIGNED_Y},
    {303, 303, PROPERTY_UNSIGNED_X},   {350, 351, PROPERTY_UNSIGNED_X},   {362, 365, PROPERTY_UNSIGNED_X},
    {402, 404, PROPERTY_UNSIGNED_X},   {513, 513, PROPERTY_UNSIGNED_X},   {527, 527, PROPERTY_UNSIGNED_X},
    {537, 537, PROPERTY_UNSIGNED_X},
    {304, 304, PROPERTY_UNSIGNED_Y},   {310, 310, PROPERTY_UNSIGNED_Y},   {512, 512, PROPERTY_UNSIGNED_Y},
    {528, 528, PROPERTY_UNSIGNED_Y},   {538, 538, PROPERTY_UNSIGNED_Y},
    {305, 306, PROPERTY_PLAIN_4},      {314, 317, PROPERTY_PLAIN_4},      {336, 347, PROPERTY_PLAIN_4},
    {389, 389, PROPERTY_PLAIN_4},      {397, 397, PROPERTY_PLAIN_4},      {407, 407, PROPERTY_PLAIN_4},
    {517, 518, PROPERTY_PLAIN_4},      {1000, 1024, PROPERTY_PLAIN_4},
    {356, 361, PROPERTY_PLAIN_8},      {387, 387, PROPERTY_PLAIN_8},
    {372, 373, PROPERTY_PLAIN_2},      {375, 376, PROPERTY_PLAIN_2},      {382, 386, PROPERTY_PLAIN_2},
    {549, 558, PROPERTY_PLAIN_2},      {562, 564, PROPERTY_PLAIN_2},      {582, 597, PROPERTY_PLAIN_2},
    {599, 605, PROPERTY_PLAIN_2},
    {312, 312, PROPERTY_PLAIN_1},      {328, 332, PROPERTY_PLAIN_1},      {335, 335, PROPERTY_PLAIN_1},
    {348, 349, PROPERTY_PLAIN_1},      {352, 355, PROPERTY_PLAIN_1},      {366, 366, PROPERTY_PLAIN_1},
    {388, 388, PROPERTY_PLAIN_1},      {390, 395, PROPERTY_PLAIN_1},      {398, 401, PROPERTY_PLAIN_1},
    {405, 406, PROPERTY_PLAIN_1},      {408, 409, PROPERTY_PLAIN_1},
    {309, 309, PROPERTY_PLAIN_16},     {313, 313, PROPERTY_PLAIN_16},     {324, 324, PROPERTY_PLAIN_16},
    {326, 327, PROPERTY_PLAIN_16},     {367, 368, PROPERTY_PLAIN_16},     {370, 371, PROPERTY_PLAIN_16},
    {377, 379, PROPERTY_PLAIN_16},     {381, 381, PROPERTY_PLAIN_16},     {501, 510, PROPERTY_PLAIN_16},
    {514, 516, PROPERTY_PLAIN_16},     {519, 526, PROPERTY_PLAIN_16},     {529, 536, PROPERTY_PLAIN_16},
    {539, 548, PROPERTY_PLAIN_16},     {559, 561, PROPERTY_PLAIN_16},     {565, 571, PROPERTY_PLAIN_16},
    {573, 581, PROPERTY_PLAIN_16},
};

UINT8 PropertyType(UINT16 Size) {
  switch (Size) {
    case 1: return PROPERTY_TYPE_BYTE;
    case 2: return PROPERTY_TYPE_WORD;
    case 16: return PROPERTY_TYPE_GUID;
    default: return PROPERTY_TYPE_DWORD;
  }
}

// A scaled 32-bit value: converted to float, multiplied and truncated
// toward zero.
UINT32 ScaleValue(const UINT8 *Value, PROPERTY_SCALING Scaling) {
  UINT32 raw = ReadU32(Value);
  float factor = (Scaling == PROPERTY_SIGNED_X || Scaling == PROPERTY_UNSIGNED_X) ? ScreenScaleFactors[0]
                                                                                    : ScreenScaleFactors[1];
  if (Scaling == PROPERTY_SIGNED_X || Scaling == PROPERTY_SIGNED_Y) {
    return (UINT32)(INT32)((float)(INT32)raw * factor);
  }
  return (UINT32)((float)raw * factor);
}

VOID FreeItem(NodeItem *Item) {
  if (Item == nullptr) return;
  ForgetPageWidgetId(Item);  // a later item at the same address is another page
  HeapFree(Item->Text);
  if (Item->Options != nullptr) {
    HeapFree(static_cast<OneOfOptionList *>(Item->Options)->Entries);
    HeapFree(Item->Options);
  }
  HeapFree(Item);
}

}  // namespace

UINT32 PageWidgetId(NodeItem *Item, BOOLEAN Assign) {
  if (Item == nullptr || Item == NO_NODE_ITEM) return 0;
  for (UINT32 i = 0; i < PageIdCount; ++i)
    if (PageIds[i].Item == Item) return PageIds[i].Id;
  if (!Assign) return 0;
  if (PageIdCount == PageIdCapacity) {
    const UINT32 capacity = PageIdCapacity == 0 ? 16 : PageIdCapacity * 2;
    PAGE_ID *grown = static_cast<PAGE_ID *>(HeapAllocArray(capacity, sizeof(PAGE_ID)));
    if (grown == nullptr) return 0;
    if (PageIds != nullptr) CopyBytes(grown, PageIds, PageIdCount * sizeof(PAGE_ID));
    HeapFree(PageIds);
    PageIds = grown;
    PageIdCapacity = capacity;
  }
  PageIds[PageIdCount++] = {Item, NextPageId++};
  return PageIds[PageIdCount - 1].Id;
}

VOID ForgetPageWidgetId(NodeItem *Item) {
  for (UINT32 i = 0; i < PageIdCount; ++i) {
    if (PageIds[i].Item != Item) continue;
    PageIds[i] = PageIds[--PageIdCount];
    return;
  }
}

VOID ForgetPageWidgetIds() {
  HeapFree(PageIds);
  PageIds = nullptr;
  PageIdCount = PageIdCapacity = 0;
  NextPageId = PAGE_WIDGET_ID_FIRST;
}

PROPERTY_SCALING PropertyScaling(UINT32 PropertyId) {
  for (const ID_RANGE &r : PropertyRanges) {
    if (PropertyId >= r.First && PropertyId <= r.Last) return r.Scaling;
  }
  return PROPERTY_UNKNOWN;
}

UINT16 PropertyValueSize(PROPERTY_SCALING Scaling) {
  switch (Scaling) {
    case PROPERTY_UNKNOWN: return 0;
    case PROPERTY_PLAIN_8: return 8;
    case PROPERTY_PLAIN_2: return 2;
    case PROPERTY_PLAIN_1: return 1;
    case PROPERTY_PLAIN_16: return 16;
    default: return 4;
  }
}

VOID AppendChildNode(WidgetNode *Parent, WidgetNode *Child) {
  if (Parent == nullptr || Child == nullptr) return;
  if (Parent->FirstChild == nullptr) {
    Parent->FirstChild = Child;
  } else {
    WidgetNode *last = Parent->FirstChild;
    while (last->Next != nullptr) last = last->Next;
    Child->Next = nullptr;
    Child->Previous = last;
    last->Next = Child;
  }
  Child->Parent = Parent;
}

VOID RemoveChildNode(WidgetNode *Parent, WidgetNode *Child) {
  if (Parent == nullptr || Child == nullptr || Parent->FirstChild == nullptr) return;
  WidgetNode *n = Parent->FirstChild;
  while (n->Previous != nullptr) n = n->Previous;
  while (n != nullptr && n != Child) n = n->Next;
  if (n == nullptr) return;
  if (Child->Previous != nullptr) Child->Previous->Next = Child->Next;
  if (Child->Next != nullptr) Child->Next->Previous = Child->Previous;
  if (Parent->FirstChild == Child) Parent->FirstChild = Child->Previous != nullptr ? Child->Previous : Child->Next;
}

WidgetNode *FindNodeById(WidgetNode *Node, INT32 Id) {
  if (Node == nullptr) return nullptr;
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) {
    if (c->NodeId == Id) return c;
    WidgetNode *found = FindNodeById(c, Id);
    if (found != nullptr) return found;
  }
  return nullptr;
}

WidgetNode *FindNodeByItem(NodeItem *Item, WidgetNode *Node) {
  if (Node == nullptr) return nullptr;
  if (Node->Item == Item) return Node;
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) {
    WidgetNode *found = FindNodeByItem(Item, c);
    if (found != nullptr) return found;
  }
  return nullptr;
}

BOOLEAN AppendPropertyNode(LayoutPropertyNode **List, UINT32 Id, UINT16 Length, const VOID *Value) {
  if (List == nullptr) return FALSE;
  // The value bytes follow the entry in one block.
  auto *node = static_cast<LayoutPropertyNode *>(HeapAllocZero(sizeof(LayoutPropertyNode) + Length));
  if (node == nullptr) return FALSE;
  node->Id = Id;
  node->Type = PropertyType(Length);
  node->Length = Length;
  UINT8 *bytes = reinterpret_cast<UINT8 *>(node + 1);
  if (Value != nullptr) CopyBytes(bytes, Value, Length);
  node->Value = bytes;
  LayoutPropertyNode **tail = List;
  while (*tail != nullptr) tail = &(*tail)->Next;
  *tail = node;
  return TRUE;
}

VOID FreePropertyList(LayoutPropertyNode *List) {
  while (List != nullptr && List->Id != 0) {
    LayoutPropertyNode *next = List->Next;
    HeapFree(List);
    List = next;
  }
}

VOID BuildNodeProperties(LayoutPropertyNode **List, const LayoutPropertyRecord *Record) {
  if (List == nullptr) return;
  FreePropertyList(*List);
  *List = nullptr;
  if (Record == nullptr) return;
  for (const LayoutPropertyRecord *r = Record; r->PropertyId != 0; ++r) {
    PROPERTY_SCALING scaling = PropertyScaling(r->PropertyId);
    UINT16 size = PropertyValueSize(scaling);
    if (size == 0) continue;
    UINT8 value[16];
    CopyBytes(value, r->Value, sizeof value);
    if (scaling >= PROPERTY_SIGNED_X && scaling <= PROPERTY_UNSIGNED_Y) WriteU32(value, ScaleValue(r->Value, scaling));
    if (!AppendPropertyNode(List, r->PropertyId, size, value)) {
      TraceFailure("out of memory for a layout property", EFI_OUT_OF_RESOURCES);
      return;
    }
  }
}

VOID ApplyLayoutProperties(WidgetNode *Node, const LayoutPropertyRecord *Table) {
  if (Node == nullptr) return;
  Node->UpdateLevel = NODE_UPDATE_OPTIONS;
  if (Table != nullptr) {
    for (const LayoutPropertyRecord *r = Table; r->NodeId != 0; ++r) {
      if ((INT32)r->NodeId == Node->NodeId) {
        BuildNodeProperties(&Node->Properties, r);
        break;
      }
    }
  }
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) ApplyLayoutProperties(c, Table);
}

EFI_STATUS RemoveLayoutRecords(PageLayoutRecord *Table, UINT32 *Count, const UINT32 *Keys, UINT32 KeyCount) {
  if (Table == nullptr || Count == nullptr || *Count == 0) return EFI_UNSUPPORTED;
  UINT32 n = *Count;
  for (UINT32 k = 0; k < KeyCount && Keys != nullptr; ++k) {
    for (UINT32 i = 0; i < n && Table[i].Key != 0; ++i) {
      if (Table[i].Key != Keys[k]) continue;
      // Shift the rest down, the terminator included.
      UINT32 j = i;
      for (; j + 1 < n; ++j) {
        Table[j] = Table[j + 1];
        if (Table[j].Key == 0) break;
      }
      if (j + 1 >= n) ZeroBytes(&Table[n - 1], sizeof Table[n - 1]);
      for (UINT32 z = j + 1; z < n && Table[z].Key != 0; ++z) ZeroBytes(&Table[z], sizeof Table[z]);
      break;
    }
  }
  UINT32 leading = 0;
  while (leading < n && Table[leading].Key != 0) ++leading;
  *Count = leading + 1;
  return EFI_SUCCESS;
}

BOOLEAN MakeBoardButtonRow(WidgetNode *Row, UINT32 NodeId, UINT32 Kind) {
  auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  auto *payload = static_cast<BoardItemData *>(HeapAllocZero(sizeof(BoardItemData)));
  if (item == nullptr || payload == nullptr) {
    HeapFree(item);
    HeapFree(payload);
    return FALSE;
  }
  item->Class = ITEM_CLASS_BOARD;
  item->Kind = Kind;
  item->Payload = payload;
  ZeroBytes(Row, sizeof *Row);
  Row->Item = item;
  Row->ValueStyle = BOUND_TEXT;
  Row->LayoutTypeId = LAYOUT_BUTTON;
  Row->Clickable = 1;
  Row->NodeId = (INT32)NodeId;
  Row->UpdateLevel = NODE_UPDATE_OPTIONS;
  return TRUE;
}

EFI_STATUS BuildPageFromTables(const PageLayoutRecord *Records, UINT32 NodeCount, const LayoutPropertyRecord *Properties,
                               PAGE_KIND_RULE Kind, WidgetNode **Nodes) {
  if (Records == nullptr || NodeCount == 0 || Nodes == nullptr) return EFI_INVALID_PARAMETER;
  *Nodes = nullptr;
  auto *nodes = static_cast<WidgetNode *>(HeapAllocArray(NodeCount, sizeof(WidgetNode)));
  if (nodes == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT32 i = 0; i < NodeCount; ++i) {
    const PageLayoutRecord &r = Records[i];
    auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
    auto *payload = static_cast<BoardItemData *>(HeapAllocZero(sizeof(BoardItemData)));
    if (item == nullptr || payload == nullptr) {
      HeapFree(item);
      HeapFree(payload);
      for (UINT32 k = 0; k < i; ++k) FreePageTree(&nodes[k]);  // not linked yet
      HeapFree(nodes);
      return EFI_OUT_OF_RESOURCES;
    }
    item->Class = ITEM_CLASS_BOARD;
    item->Kind = Kind != nullptr ? Kind(&r) : r.Key;
    item->Payload = payload;
    payload->StringId = r.StringId;
    payload->Handler = r.Handler;
    WidgetNode &n = nodes[i];
    n.Item = item;
    n.ValueStyle = r.ValueStyle;
    n.LayoutTypeId = r.LayoutTypeId;
    n.Clickable = r.Handler != nullptr ? 1 : 0;
    n.NodeId = (INT32)r.NodeId;
    n.LayoutKey = (INT32)r.Key;
    n.UpdateLevel = NODE_UPDATE_OPTIONS;
  }
  for (UINT32 i = 0; i < NodeCount; ++i) {
    if (Records[i].ParentKey == 0) continue;
    for (UINT32 p = 0; p < NodeCount; ++p) {
      if (Records[p].Key == Records[i].ParentKey) {
        if (p != i) AppendChildNode(&nodes[p], &nodes[i]);
        break;
      }
    }
  }
  ApplyLayoutProperties(&nodes[0], Properties);
  *Nodes = nodes;
  return EFI_SUCCESS;
}

VOID FreeNodeContents(WidgetNode *Node) {
  if (Node == nullptr) return;
  if (NodeItem *item = ItemOf(Node)) {
    HeapFree(item->Payload);
    FreeItem(item);
  }
  Node->Item = nullptr;
  FreePropertyList(Node->Properties);
  Node->Properties = nullptr;
}

VOID FreePageTree(WidgetNode *Node) {
  if (Node == nullptr) return;
  for (WidgetNode *c = Node->FirstChild; c != nullptr;) {
    WidgetNode *next = c->Next;
    FreePageTree(c);
    c = next;
  }
  FreePropertyList(Node->Properties);
  Node->Properties = nullptr;
  NodeItem *item = ItemOf(Node);
  if (item != nullptr && Node->LayoutKey != OPTION_POPUP_LIST_KEY && item->Kind != ITEM_KIND_SHARED) {
    HeapFree(item->Payload);
    FreeItem(item);
    Node->Item = nullptr;
  }
  Node->Widget = nullptr;
}

VOID FreeRowTree(WidgetNode *Node) {
  if (Node == nullptr) return;
  for (WidgetNode *c = Node->FirstChild; c != nullptr;) {
    WidgetNode *next = c->Next;
    FreeRowTree(c);
    c = next;
  }
  NodeItem *item = ItemOf(Node);
  if (item != nullptr && item->Kind == ITEM_KIND_PAGE_ITEM) FreeItem(item);
  FreePropertyList(Node->Properties);
  HeapFree(Node);
}
