// What the controls' state updates share: the images of a control's slots
// shown on one of its widgets, and colours applied only when they change.
#pragma once

#include "gui/framework/controls/control.h"

// TRUE when the slot has an image: a name (slots 0-4) or a non-zero id.
BOOLEAN SlotHasImage(const CControl *Control, UINT32 Slot);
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
