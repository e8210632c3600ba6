#include "gui/pages/page_descriptor.h"

const PAGE_DESCRIPTOR *FindPage(FRONT_END_PAGE Id) { return Id < PAGE_COUNT ? &FrontEndPages[Id] : nullptr; }

WidgetNode *PageRoot(FRONT_END_PAGE Id) {
  const PAGE_DESCRIPTOR *page = FindPage(Id);
  return page != nullptr && page->Root != nullptr ? *page->Root : nullptr;
}

BOOLEAN OpenPage(FRONT_END_PAGE Id, NodeItem *Item) {
  const PAGE_DESCRIPTOR *page = FindPage(Id);
  // A page that is not built yet: its hotkey or button does nothing.
  if (page == nullptr || page->Show == nullptr) return FALSE;
  page->Show(Item);
  return TRUE;
}

VOID RunPageRoutine(FRONT_END_PAGE Id, PAGE_ROUTINE PAGE_DESCRIPTOR::*Routine) {
  const PAGE_DESCRIPTOR *page = FindPage(Id);
  if (page != nullptr && page->*Routine != nullptr) (page->*Routine)();
}
