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
