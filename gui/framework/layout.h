// The framework's list layout: stacks a widget's visible children that are not
// out of layout along one axis, from a start offset, a gap apart.
#pragma once

#include "gui/framework/widget.h"

#define LAYOUT_ITEMS_GROWTH 200

class CListLayout : public HeapObject, public CLayout {
 public:
  CListLayout() = default;
  VOID Arrange(CWidget *Widget) override;
  // The child joins the items, then the children are arranged again.
  VOID OnChildAdded(CWidget *Widget, CWidget *Child) override;
  // The child leaves the items (no row outlives its widget here), then the
  // rest are arranged again.
  VOID OnChildRemoved(CWidget *Widget, CWidget *Child) override;
  // Orientation (0 left to right, else top to bottom), start offset, gap.
  VOID SetParameter5(INT32 Value) override { Orientation = Value; }
  VOID SetParameter6(INT32 Value) override { StartOffset = Value; }
  VOID SetParameter7(INT32 Value) override { Gap = Value; }
  VOID AddRef() override { ++RefCount; }
  VOID Release() override;
  // Appends a pointer to the item array, growing it by 200 when full; a
  // null item is refused.
  BOOLEAN AppendItem(VOID *Item);
  // Removes every occurrence of Item, keeping the order of the rest.
  VOID RemoveItem(VOID *Item);
  // Widget's child chain rebuilt in item order, then arranged.
  VOID RelinkChildren(CWidget *Widget) override;
  virtual ~CListLayout();

  INT32 Orientation = 0;
  INT32 StartOffset = 0;
  INT32 Gap = 0;
  VOID **Items = nullptr;
  UINT16 ItemCount = 0;
  UINT64 ItemCapacity = 0;
  INT32 RefCount = 1;
};
