// The control classes by the layout type id that a page's layout table
// names. The widget factory of the pages creates a node's control through
// this table; each control class adds its own row in control_types.cpp.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/controls/layout_ids.h"

// Constructs the control under the parent widget (its constructor adds it
// there); null when the allocation fails.
typedef CControl *(*CONTROL_CONSTRUCTOR)(CWidget *ParentWidget);

struct CONTROL_CLASS {
  UINT32 TypeId;
  CONTROL_CONSTRUCTOR Construct;
};

template <class T>
CControl *ConstructControl(CWidget *ParentWidget) {
  return new T(ParentWidget);
}

// The row of a type id, or null for an id no control class has (0, 1007
// and the classes built by the pages' factory itself included).
const CONTROL_CLASS *FindControlType(UINT32 TypeId);
