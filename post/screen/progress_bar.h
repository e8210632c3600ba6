// The post progress bar: a bar of equal steps drawn on the graphics screen
// over the quiet-boot logo.
#pragma once

#include "uefi/base.h"
#include "uefi/protocols/graphics_output.h"

// The engine's one bar record, allocated zeroed with the setup data.
struct POST_PROGRESS_BAR {
  UINT64 X;
  UINT64 Y;
  UINT64 Width;   // a whole number of steps
  UINT64 Height;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Background;  // each a pool buffer of one pixel
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Border;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Fill;
  UINT64 StepWidth;
  UINT64 FilledWidth;
  UINT8 DrawingAllowed;
  UINT8 Started;
};

// The record (null before the setup data was mapped).
POST_PROGRESS_BAR *PostProgressBar();

// Starts a new bar. EFI_INVALID_PARAMETER for zero steps, EFI_NOT_READY
// without a record, EFI_OUT_OF_RESOURCES when its pixels cannot be allocated.
EFI_STATUS StartPostProgressBar(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, UINT64 Steps);
// Grows the filled part by one step and paints the bar while drawing is
// allowed and the filled part has not passed the bar's width. EFI_UNSUPPORTED
// when no bar was started.
EFI_STATUS StepPostProgressBar();
// The quiet-boot logo is on the screen: the bar may be drawn from now on, and
// a started bar is drawn one step at once.
VOID AllowProgressBarDrawing();
