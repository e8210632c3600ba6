// What the controls' state updates share: the images of a control's slots
// shown on one of its widgets, and colours applied only when they change.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

// The item event with a 32-bit argument when the item callback and the
// cookie are set and the control's widget is interactive.
VOID ReportInteractiveItem(CControl *Control, UINT32 Event, UINT32 Argument);

// The shared state change: the control's SetControlState, then the widget
// hidden in state 2 and the state colours updated in the others.
VOID ChangeStateShared(CControl *Control, INT32 NewState);
// The shared size change of a row: the content widget takes the view's
// width (height) less twice the inset, and Area the content widget's.
VOID SizeRowWidth(CControl *Control, CWidget *Area);
VOID SizeRowHeight(CControl *Control, CWidget *Area);

// A title label of a control in Parent: the creator's reference dropped
// (its widget keeps the label), font size 20 at the vertical screen scale,
// text colour 0xFF404040. Null when it cannot be made.
CLabel *NewTitleLabel(CWidget *Parent);

// The widgets and values of a row with a title and an icon (the button and
// the link row), as the layout properties set them.
struct TITLE_ROW {
  CWidget *View;    // 351: width
  CWidget *Label;   // 312, 328: alignments; 332: fits both sizes; 333: x
  CWidget *Area;    // 349: fits both sizes
  CWidget *Icon;    // 350: width and height
  UINT32 *Width;    // 351
  UINT32 *Placement;  // 352
};
// Applies the property when it is one of the row's; FALSE for other ids.
BOOLEAN ApplyTitleRowProperty(const TITLE_ROW &Row, const LayoutPropertyNode *Node);

// TRUE when the slot has an image: a name (slots 0-4) or a non-zero id.
BOOLEAN SlotHasImage(const CControl *Control, UINT32 Slot);
// The four has-image flags from slots 1 (focused), 2 (disabled), 3 (hover)
// and 4 (hover and focused).
VOID SetImageFlags(CControl *Control);
// Target shows the slot's image: its name (a firmware file, id 0) first,
// else its package GUID with its id when the id is not 0; the image flag is
// set then. FALSE (nothing changed) when the slot has no image.
BOOLEAN ShowSlotImageOn(const CControl *Control, CWidget *Target, UINT32 Slot);
// Target shows the slot's package image when both its GUID and its id are
// set (the icon slots); FALSE otherwise.
BOOLEAN ShowPackageImage(const CControl *Control, CWidget *Target, UINT32 Slot);

// The colour becomes Target's foreground (background) when it is not 0 and
// differs from the current one.
VOID ApplyForeground(CWidget *Target, UINT32 Colour);
VOID ApplyBackground(CWidget *Target, UINT32 Colour);
// The same for a colour applied even when it is 0.
VOID ForceForeground(CWidget *Target, UINT32 Colour);
VOID ForceBackground(CWidget *Target, UINT32 Colour);
// The alpha becomes Target's when it differs.
VOID ApplyAlpha(CWidget *Target, UINT8 Alpha);

// A control's pointer entry and exit: nothing while disabled or hidden (nor
// an entry while hovered); otherwise hover follows the pointer (it ends when
// the pointer leaves) and the state's look is shown.
VOID EnterPicture(CControl *Control);
VOID LeavePicture(CControl *Control);
