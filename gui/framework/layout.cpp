#include "gui/framework/layout.h"

VOID CListLayout::Arrange(CWidget *Widget) {
  if (Widget == nullptr) return;
  INT32 at = StartOffset;
  for (CWidget *c = Widget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->IsVisible() || c->GetOutOfLayout()) continue;
    if (Orientation == 0) {
      c->SetX(at);
      at += c->GetWidth() + Gap;
    } else {
      c->SetY(at);
      at += c->GetHeight() + Gap;
    }
  }
}

VOID CListLayout::Release() {
  if (--RefCount == 0) delete this;
}

BOOLEAN CListLayout::AppendItem(VOID *Item) {
  if (Item == nullptr) return FALSE;
  if (ItemCount >= ItemCapacity || Items == nullptr) {
    if (ItemCapacity + LAYOUT_ITEMS_GROWTH > 0xFFFF) return FALSE;  // the count is 16-bit
    VOID **grown = static_cast<VOID **>(HeapAllocArray((UINTN)ItemCapacity + LAYOUT_ITEMS_GROWTH + 1, sizeof(VOID *)));
    if (grown == nullptr) return FALSE;
    for (UINT16 i = 0; i < ItemCount; ++i) grown[i] = Items[i];
    HeapFree(Items);
    Items = grown;
    ItemCapacity += LAYOUT_ITEMS_GROWTH;
  }
  Items[ItemCount++] = Item;
  return TRUE;
}

CListLayout::~CListLayout() { HeapFree(Items); }

VOID CListLayout::OnChildAdded(CWidget *Widget, CWidget *Child) {
  (VOID)AppendItem(Child);  // a full array keeps the child out of the items only
  Arrange(Widget);
}

VOID CListLayout::OnChildRemoved(CWidget *Widget, CWidget *Child) {
  RemoveItem(Child);
  Arrange(Widget);
}

VOID CListLayout::RemoveItem(VOID *Item) {
  UINT16 kept = 0;
  for (UINT16 i = 0; i < ItemCount; ++i)
    if (Items[i] != Item) Items[kept++] = Items[i];
  for (UINT16 i = kept; i < ItemCount; ++i) Items[i] = nullptr;
  ItemCount = kept;
}

VOID CListLayout::RelinkChildren(CWidget *Widget) {
  if (Widget == nullptr || ItemCount == 0) return;
  CWidget **items = reinterpret_cast<CWidget **>(Items);
  // Only the widget's own children are chained: anything else stays put.
  for (UINT16 i = 0; i < ItemCount; ++i)
    if (items[i]->GetParent() != Widget) return;
  Widget->SetFirstChild(items[0]);
  for (UINT16 i = 0; i < ItemCount; ++i) {
    items[i]->SetPrevSibling(i > 0 ? items[i - 1] : nullptr);
    items[i]->SetNextSibling(i + 1 < ItemCount ? items[i + 1] : nullptr);
  }
  Widget->SetLastChild(items[ItemCount - 1]);
  Arrange(Widget);
}
