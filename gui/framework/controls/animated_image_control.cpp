#include "gui/framework/controls/animated_image_control.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_paint.h"
#include "gui/framework/image_cache.h"

namespace {

// The clock's listener argument (the move animation of every control has 0).
constexpr UINT32 kClockArgument = 1;

}  // namespace

CAnimatedImageControl::CAnimatedImageControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  Clock = new CAnimation(50, EaseLinear, this, kClockArgument);
  if (Clock != nullptr) Clock->Timing.BackAndForth = 1;
}

CAnimatedImageControl::~CAnimatedImageControl() {
  delete Clock;  // gives up its manager slot first
  Clock = nullptr;
}

VOID CAnimatedImageControl::SetAnimatedImageMode(UINT8 Mode) {
  if (Clock == nullptr) return;
  switch (Mode) {
    case 0:
      Clock->Timing.Duration = 33;
      TenFrames = 0;
      break;
    case 1:
      Clock->Timing.Duration = 33;
      TenFrames = 1;
      break;
    case 2:
    case 3: Clock->Timing.Duration = 33; break;
    case 4: Clock->Timing.Duration = 500; break;
    case 5: Clock->Timing.Duration = 62; break;
    default: break;
  }
}

VOID CAnimatedImageControl::RunAnimatedImage(BOOLEAN Run) {
  TickCount = 0;
  if (Run) {
    if (Clock != nullptr) StartAnimation(Clock);
    Running = 1;
  } else {
    Angle = 0;
    Running = 0;
    if (Clock != nullptr) Clock->Stop();
  }
  if (Widget != nullptr) Widget->MarkForRender();
}

VOID CAnimatedImageControl::OnAnimationFinished(UINT32 Argument) {
  if (Argument != kClockArgument) {
    CControl::OnAnimationFinished(Argument);
    return;
  }
  ++TickCount;
  if (TickCallback != nullptr) TickCallback(TickCount);
  Angle = (UINT16)((Angle + 24) % 360);
  Frame = (Frame + 1) % (TenFrames ? 10u : 6u);
  if (Widget != nullptr) Widget->MarkForRender();
}

UINT16 CAnimatedImageControl::CurrentImageId() const {
  if (FixedImageId != 0) return FixedImageId;
  if (StillImageId != 0) return StillImageId;
  return (UINT16)(TenFrames ? 1854 - Frame : 1844 - Frame);
}

VOID CAnimatedImageControl::OnPaint(GfxCanvas *Canvas) {
  PaintControlBackground(Canvas);
  if (Canvas == nullptr || Widget == nullptr) return;
  CImageCache *cache = GetImageCache();
  GfxBitmap *image = cache != nullptr && Images[0].Package != nullptr
                         ? cache->GetImageById(reinterpret_cast<const EFI_GUID *>(Images[0].Package), 1, CurrentImageId())
                         : nullptr;
  const float width = (float)Widget->GetWidth(), height = (float)Widget->GetHeight();
  Canvas->Save();
  if (FixedImageId != 0 && Rotate) Canvas->Rotate((float)Angle, (float)(Widget->GetWidth() / 2), (float)(Widget->GetHeight() / 2));
  if (image != nullptr) {
    GfxPaint paint;
    paint.AntiAlias = TRUE;
    Canvas->PaintBitmapRect(image, nullptr, {0.0f, 0.0f, width, height}, paint);
  }
  Canvas->Restore();
}
