// Image decoding: a stream with rewind and length, decoders that fill a
// bitmap from a stream, and a factory that picks the decoder by the image's
// signature (PNG through libpng, BMP).
#pragma once

#include "gfx/gfx_bitmap.h"
#include "gfx/gfx_heap.h"

class GfxStream : public GfxHeapObject {
 public:
  virtual ~GfxStream() = default;
  // Reads up to Size bytes; the number read (0 at the end).
  virtual UINTN Read(VOID *Buffer, UINTN Size) = 0;
  virtual BOOLEAN Rewind() = 0;
  virtual UINTN Length() const = 0;
  // All Length() bytes when the stream lies in memory (read in place by a
  // decoder), else null.
  virtual const UINT8 *Bytes() const { return nullptr; }
};

// A stream over bytes the caller keeps alive.
class GfxMemoryStream : public GfxStream {
 public:
  GfxMemoryStream(const VOID *Data, UINTN Size) : Data_(static_cast<const UINT8 *>(Data)), Size_(Size) {}
  UINTN Read(VOID *Buffer, UINTN Size) override;
  BOOLEAN Rewind() override {
    Position_ = 0;
    return TRUE;
  }
  UINTN Length() const override { return Size_; }
  const UINT8 *Bytes() const override { return Data_; }

 private:
  const UINT8 *Data_;
  UINTN Size_;
  UINTN Position_ = 0;
};

// The largest image a decoder takes, in pixels per side.
constexpr INT32 GFX_IMAGE_MAX_SIDE = 8192;

class GfxImageDecoder : public GfxHeapObject {
 public:
  virtual ~GfxImageDecoder() = default;
  // Allocates the bitmap's pixels and fills them, premultiplied. FALSE (the
  // bitmap left empty) for a damaged or unsupported image.
  virtual BOOLEAN Decode(GfxStream *Stream, GfxBitmap *Bitmap) = 0;
};

// The decoder for the image in the stream (rewound afterwards), or null when
// no decoder knows it.
GfxImageDecoder *GfxCreateImageDecoder(GfxStream *Stream);

typedef GfxImageDecoder *(*GFX_DECODER_FACTORY)(GfxStream *Stream);
// Decodes a whole stream into a new bitmap (null on failure) with the
// decoder the factory picks.
GfxBitmap *GfxDecodeImage(GfxStream *Stream, GFX_DECODER_FACTORY Factory = GfxCreateImageDecoder);
