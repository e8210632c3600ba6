// The balloon that the shortcut buttons show while the pointer rests on
// them, and what the item event tells a button's handler.
#pragma once

#include "gui/pages/page_tree.h"

// What the button's handler is called for: a click, the pointer entering or
// leaving it, or a focus change (which the buttons take no action on).
enum ICON_EVENT : INT8 { ICON_CLICK = -1, ICON_POINTER_ENTERED = 0, ICON_POINTER_LEFT = 1, ICON_FOCUS = 2 };
ICON_EVENT CurrentIconEvent();
VOID SetCurrentIconEvent(ICON_EVENT Event);

// Shows the balloon with the string at the pointer (32 pixels below it);
// near the right or bottom edge it moves to 125 pixels from the right edge.
// OnlyWhenItFits: the place is taken only when the box stays inside the
// desktop (else the balloon keeps its last place); it is shown either way.
VOID ShowBalloonAtPointer(UINT16 StringId, INT32 Width, INT32 Height, BOOLEAN OnlyWhenItFits);
// Shows the balloon beside a node's widget: DeltaX from its x, 3 pixels
// below its bottom.
VOID ShowBalloonBelowNode(WidgetNode *Node, UINT16 StringId, INT32 Width, INT32 Height, INT32 DeltaX);
// Shows the balloon at a place of the design screen (the FAQ note).
VOID ShowBalloonAt(INT32 X, INT32 Y, UINT16 StringId, INT32 Width, INT32 Height);
VOID HideBalloon();
// "Search on FAQ" of the KIV page and of the advanced frame: the FAQ note
// over the bottom right corner while the pointer rests on the button, kept
// after a click.
VOID OnKivPopupItem(NodeItem *Item);
VOID OnAdvancedPopupItem(NodeItem *Item);
// The balloon's place and whether it is shown (tests).
BOOLEAN BalloonShown(INT32 *X, INT32 *Y);
