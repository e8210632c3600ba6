// A typeface: a FreeType face over a font's bytes or over a file of the port
// layer, reference-counted. The paint holds one; the glyph cache of
// gfx/gfx_text.h (which also makes them) reads its face.
#pragma once

#include "gfx/gfx_heap.h"

struct FT_FaceRec_;
struct FT_StreamRec_;
struct GFX_FILE;

class GfxTypeface : public GfxRefCounted {
 public:
  // A face over font bytes the caller keeps alive as long as the typeface;
  // null when FreeType does not take them.
  static GfxTypeface *CreateFromData(const VOID *Data, UINTN Size);
  // A face read through the port layer (the file stays open while the
  // typeface lives).
  static GfxTypeface *CreateFromFile(const CHAR8 *Name);
  // The kit's default typeface, the built-in "DroidSans.ttf" (one shared
  // reference; null when it cannot be made).
  static GfxTypeface *Default();

  FT_FaceRec_ *Face() const { return Face_; }
  UINT32 Id() const { return Id_; }

 protected:
  ~GfxTypeface() override;

 private:
  FT_FaceRec_ *Face_ = nullptr;
  FT_StreamRec_ *Stream_ = nullptr;
  GFX_FILE *File_ = nullptr;
  UINT32 Id_ = 0;
};
