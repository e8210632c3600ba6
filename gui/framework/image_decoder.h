// The front end's choice of image decoder: its own JPEG decoder for files
// that begin FF D8 FF, else the kit's (PNG, BMP). The JPEG decoder takes
// baseline JFIF pictures of three components with 1x1 chroma against 1x1
// or 2x2 luma and no restart intervals, through the post manager's decoder;
// anything else fails, so the image cache shows its placeholder.
#pragma once

#include "gfx/gfx_image.h"

class JpegImageDecoder final : public GfxImageDecoder {
 public:
  BOOLEAN Decode(GfxStream *Stream, GfxBitmap *Bitmap) override;
};

// The decoder for the stream (rewound afterwards), or null when none knows it.
GfxImageDecoder *ImageDecoderFactory(GfxStream *Stream);
// Decodes the stream with the factory's decoder into a new bitmap (null on
// failure).
GfxBitmap *DecodeImageStream(GfxStream *Stream);
