// The control classes by the layout type id that a page's layout table
// names. The widget factory of the pages creates a node's control through
// this table; each control class adds its own row in control_types.cpp.
#pragma once

#include "gui/framework/controls/control.h"

enum : UINT32 {
  LAYOUT_TEXT = 1001,
  LAYOUT_BUTTON = 1002,
  LAYOUT_SWITCH = 1003,
  LAYOUT_OPTION_LIST = 1004,
  LAYOUT_IMAGE = 1005,
  LAYOUT_INPUT_BOX = 1006,
  LAYOUT_PLAIN_WIDGET = 1007,
  LAYOUT_COMBO_BOX = 1008,
  LAYOUT_SLIDER = 1009,
  LAYOUT_DATE_PICKER = 1010,
  LAYOUT_TIME_PICKER = 1011,
  LAYOUT_PROGRESS_BAR = 1012,
  LAYOUT_OPTION_ROW = 1013,
  LAYOUT_TEXT_EDITOR = 1014,
  LAYOUT_CLOCK = 1015,
  LAYOUT_FAN_CURVE_PREVIEW = 1016,
  LAYOUT_LABELLED_IMAGE = 1017,
  LAYOUT_SEPARATOR = 1018,
  LAYOUT_ANIMATED_IMAGE = 1019,
  LAYOUT_CROSS_FADE_IMAGE = 1020,
  LAYOUT_IMAGE_BUTTON = 1021,
  LAYOUT_LINK_ROW = 1022,
  LAYOUT_PAGE_CONTAINER = 2001,
  LAYOUT_VERTICAL_LIST = 2002,
  LAYOUT_HORIZONTAL_LIST = 2003,
  LAYOUT_FLOW_CONTAINER = 2004,
  LAYOUT_SLIDE_OUT = 2005,
  LAYOUT_REORDER_GRID = 2006,
  LAYOUT_REORDER_LIST = 2007,
  LAYOUT_TREE_NODE = 2008,
  LAYOUT_FAN_CURVE_CHART = 2009,
  LAYOUT_SLIDING_PAGE = 2010,
  LAYOUT_SETUP_PAGE_CONTAINER = 2011,
};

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
