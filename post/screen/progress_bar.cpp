#include "post/screen/progress_bar.h"

#include "engine/store/setup_data.h"
#include "engine/post_state.h"
#include "support/pool.h"

static_assert(sizeof(POST_PROGRESS_BAR) <= PROGRESS_BAR_RECORD_SIZE);

namespace {

constexpr UINT64 BORDER_WIDTH = 2;
constexpr UINT8 BAR_GREY = 0xC0;

EFI_GRAPHICS_OUTPUT_BLT_PIXEL *NewPixel(UINT8 Level) {
  auto *pixel = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocPool(sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (pixel != nullptr) *pixel = {Level, Level, Level, 0};
  return pixel;
}

VOID FreePixels(POST_PROGRESS_BAR *Bar) {
  FreeAndClear(&Bar->Background);
  FreeAndClear(&Bar->Border);
  FreeAndClear(&Bar->Fill);
}

VOID FillArea(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixel, UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height) {
  if (GraphicsOutput == nullptr || Pixel == nullptr || Width == 0 || Height == 0) return;
  // A piece of the bar that is not drawn changes nothing else.
  (VOID)GraphicsOutput->Blt(GraphicsOutput, Pixel, EfiBltVideoFill, 0, 0, X, Y, Width, Height, 0);
}

VOID PaintBar(POST_PROGRESS_BAR *Bar) {
  FillArea(Bar->Background, Bar->X, Bar->Y, Bar->Width, Bar->Height);
  FillArea(Bar->Fill, Bar->X, Bar->Y, Bar->FilledWidth, Bar->Height);
  UINT64 side = Bar->Height < BORDER_WIDTH ? Bar->Height : BORDER_WIDTH;
  UINT64 edge = Bar->Width < BORDER_WIDTH ? Bar->Width : BORDER_WIDTH;
  FillArea(Bar->Border, Bar->X, Bar->Y, Bar->Width, side);
  FillArea(Bar->Border, Bar->X, Bar->Y + Bar->Height - side, Bar->Width, side);
  FillArea(Bar->Border, Bar->X, Bar->Y, edge, Bar->Height);
  FillArea(Bar->Border, Bar->X + Bar->Width - edge, Bar->Y, edge, Bar->Height);
}

}  // namespace

POST_PROGRESS_BAR *PostProgressBar() { return static_cast<POST_PROGRESS_BAR *>(gProgressBarRecord); }

EFI_STATUS StartPostProgressBar(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, UINT64 Steps) {
  if (Steps == 0) return EFI_INVALID_PARAMETER;
  POST_PROGRESS_BAR *bar = PostProgressBar();
  if (bar == nullptr) return EFI_NOT_READY;
  // The pixels of an earlier bar go with it.
  FreePixels(bar);
  bar->Background = NewPixel(0);
  bar->Border = NewPixel(BAR_GREY);
  bar->Fill = NewPixel(BAR_GREY);
  if (bar->Background == nullptr || bar->Border == nullptr || bar->Fill == nullptr) {
    FreePixels(bar);
    bar->Started = 0;
    return EFI_OUT_OF_RESOURCES;
  }
  bar->X = X;
  bar->Y = Y;
  bar->Height = Height;
  bar->StepWidth = Width / Steps;
  bar->Width = bar->StepWidth * Steps;
  bar->FilledWidth = 0;
  bar->DrawingAllowed = 0;
  bar->Started = 1;
  return EFI_SUCCESS;
}

EFI_STATUS StepPostProgressBar() {
  POST_PROGRESS_BAR *bar = PostProgressBar();
  if (bar == nullptr || bar->Started == 0) return EFI_UNSUPPORTED;
  if (bar->FilledWidth <= bar->Width) bar->FilledWidth += bar->StepWidth;
  if (bar->DrawingAllowed != 0 && bar->FilledWidth <= bar->Width) PaintBar(bar);
  return EFI_SUCCESS;
}

VOID AllowProgressBarDrawing() {
  POST_PROGRESS_BAR *bar = PostProgressBar();
  if (bar == nullptr) return;
  bar->DrawingAllowed = 1;
  if (bar->Started != 0) (VOID)StepPostProgressBar();  // a started bar always steps
}
