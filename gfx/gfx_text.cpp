#include "gfx/gfx_text.h"

#include <ft2build.h>
#include <freetype/freetype.h>
#include <freetype/ftoutln.h>

#include "gfx/gfx_raster.h"
#include "gfx/port/gfx_file.h"

#define uthash_malloc(Size) GfxAlloc(Size)
#define uthash_free(Block, Size) GfxFree(Block)
#define HASH_NONFATAL_OOM 1
#define uthash_nonfatal_oom(Element) (gCacheOutOfMemory = true)
#define uthash_strlen(S) 0
#define uthash_memcmp(A, B, N) __builtin_memcmp(A, B, N)
#define uthash_bzero(A, N) __builtin_memset(A, 0, N)
static BOOLEAN gCacheOutOfMemory = FALSE;
#include <uthash.h>

namespace {

struct GlyphKey {
  UINT32 Typeface;
  UINT32 Size;  // 26.6
  UINT32 CodePoint;
};

struct GlyphEntry {
  GlyphKey Key;
  GfxGlyph Glyph;
  FT_Outline Outline;
  UT_hash_handle hh;
};

GlyphEntry *gCache = nullptr;
UINT32 gNextTypefaceId = 1;
GfxTypeface *gDefault = nullptr;
BOOLEAN gDefaultTried = FALSE;

unsigned long StreamRead(FT_Stream Stream, unsigned long Offset, unsigned char *Buffer, unsigned long Count) {
  GFX_FILE *file = static_cast<GFX_FILE *>(Stream->descriptor.pointer);
  if (EFI_ERROR(GfxFileSeek(file, (INT64)Offset, 0))) return Count == 0 ? 1 : 0;  // a seek failure is an error
  if (Count == 0) return 0;
  return (unsigned long)GfxFileRead(file, Buffer, Count);
}

VOID StreamClose(FT_Stream) {}

UINT32 SizeOf(const GfxPaint &Paint) {
  float s = Paint.TextSize;
  if (!(s > 0) || s > 4096) return 0;
  return (UINT32)(s * 64.0f + 0.5f);
}

GfxTypeface *FaceOf(const GfxPaint &Paint) { return Paint.Typeface() != nullptr ? Paint.Typeface() : GfxTypeface::Default(); }

BOOLEAN SetSize(GfxTypeface *Face, UINT32 Size) {
  FT_Face face = Face->Face();
  return FT_Set_Char_Size(face, 0, (FT_F26Dot6)Size, 72, 72) == 0;
}

}  // namespace

GfxTypeface::~GfxTypeface() {
  // Cached glyphs of this face go with it.
  GlyphEntry *e, *tmp;
  HASH_ITER(hh, gCache, e, tmp) {
    if (e->Key.Typeface != Id_) continue;
    HASH_DEL(gCache, e);
    if (e->Glyph.Outline != nullptr) FT_Outline_Done(reinterpret_cast<FT_Library>(GfxFreeType()), &e->Outline);
    GfxFree(e);
  }
  if (Face_ != nullptr) FT_Done_Face(Face_);
  GfxFree(Stream_);
  GfxFileClose(File_);
}

GfxTypeface *GfxTypeface::CreateFromData(const VOID *Data, UINTN Size) {
  FT_Library library = GfxFreeType();
  if (library == nullptr || Data == nullptr || Size == 0 || Size > 0x7FFFFFFF) return nullptr;
  GfxTypeface *t = new GfxTypeface();
  if (t == nullptr) return nullptr;
  if (FT_New_Memory_Face(library, static_cast<const FT_Byte *>(Data), (FT_Long)Size, 0, &t->Face_) != 0) {
    t->Face_ = nullptr;
    t->Unref();
    return nullptr;
  }
  t->Id_ = gNextTypefaceId++;
  return t;
}

GfxTypeface *GfxTypeface::CreateFromFile(const CHAR8 *Name) {
  FT_Library library = GfxFreeType();
  if (library == nullptr) return nullptr;
  GfxTypeface *t = new GfxTypeface();
  if (t == nullptr) return nullptr;
  t->File_ = GfxFileOpen(Name);
  t->Stream_ = static_cast<FT_Stream>(GfxAllocZero(sizeof(FT_StreamRec)));
  if (t->File_ == nullptr || t->Stream_ == nullptr) {
    t->Unref();
    return nullptr;
  }
  t->Stream_->size = t->File_->Size;
  t->Stream_->descriptor.pointer = t->File_;
  t->Stream_->read = StreamRead;
  t->Stream_->close = StreamClose;
  FT_Open_Args args = {};
  args.flags = FT_OPEN_STREAM;
  args.stream = t->Stream_;
  if (FT_Open_Face(library, &args, 0, &t->Face_) != 0) {
    t->Face_ = nullptr;
    t->Unref();
    return nullptr;
  }
  t->Id_ = gNextTypefaceId++;
  return t;
}

GfxTypeface *GfxTypeface::Default() {
  if (gDefault == nullptr && !gDefaultTried) {
    gDefaultTried = TRUE;
    gDefault = CreateFromFile("DroidSans.ttf");
  }
  return gDefault;
}

const GfxGlyph *GfxFindGlyph(const GfxPaint &Paint, UINT32 CodePoint) {
  GfxTypeface *typeface = FaceOf(Paint);
  UINT32 size = SizeOf(Paint);
  if (typeface == nullptr || size == 0) return nullptr;
  GlyphKey key = {typeface->Id(), size, CodePoint};
  GlyphEntry *e = nullptr;
  HASH_FIND(hh, gCache, &key, sizeof(key), e);
  if (e != nullptr) return &e->Glyph;
  FT_Library library = reinterpret_cast<FT_Library>(GfxFreeType());
  FT_Face face = typeface->Face();
  if (!SetSize(typeface, size)) return nullptr;
  FT_UInt index = FT_Get_Char_Index(face, CodePoint);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return nullptr;
  FT_GlyphSlot slot = face->glyph;
  e = static_cast<GlyphEntry *>(GfxAllocZero(sizeof(GlyphEntry)));
  if (e == nullptr) return nullptr;
  e->Key = key;
  e->Glyph.Advance = (INT32)(slot->advance.x * 1024);
  e->Glyph.LsbDelta = (INT32)slot->lsb_delta;
  e->Glyph.RsbDelta = (INT32)slot->rsb_delta;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
    if (FT_Outline_New(library, slot->outline.n_points, slot->outline.n_contours, &e->Outline) == 0) {
      FT_Outline_Copy(&slot->outline, &e->Outline);
      for (short i = 0; i < e->Outline.n_points; ++i) e->Outline.points[i].y = -e->Outline.points[i].y;
      e->Glyph.Outline = &e->Outline;
    }
  }
  gCacheOutOfMemory = FALSE;
  HASH_ADD(hh, gCache, Key, sizeof(GlyphKey), e);
  if (gCacheOutOfMemory) {
    // Not cached: the caller still gets nothing rather than a glyph that leaks.
    if (e->Glyph.Outline != nullptr) FT_Outline_Done(library, &e->Outline);
    GfxFree(e);
    return nullptr;
  }
  return &e->Glyph;
}

float GfxAdvanceOf(const GfxPaint &Paint, UINT32 CodePoint) {
  const GfxGlyph *g = GfxFindGlyph(Paint, CodePoint);
  return g == nullptr ? 0.0f : (float)g->Advance / 65536.0f;
}

BOOLEAN GfxGetFontMetrics(const GfxPaint &Paint, GfxFontMetrics *Metrics) {
  GfxTypeface *typeface = FaceOf(Paint);
  UINT32 size = SizeOf(Paint);
  *Metrics = {0, 0, 0};
  if (typeface == nullptr || size == 0 || !SetSize(typeface, size)) return FALSE;
  const FT_Size_Metrics &m = typeface->Face()->size->metrics;
  Metrics->Ascent = -(float)m.ascender / 64.0f;
  Metrics->Descent = -(float)m.descender / 64.0f;
  float leading = (float)(m.height - (m.ascender - m.descender)) / 64.0f;
  Metrics->Leading = leading > 0 ? leading : 0;
  return TRUE;
}

VOID GfxPurgeGlyphCache() {
  GfxPurgeCoverageCache();
  FT_Library library = reinterpret_cast<FT_Library>(GfxFreeType());
  GlyphEntry *e, *tmp;
  HASH_ITER(hh, gCache, e, tmp) {
    HASH_DEL(gCache, e);
    if (e->Glyph.Outline != nullptr && library != nullptr) FT_Outline_Done(library, &e->Outline);
    GfxFree(e);
  }
  gCache = nullptr;
}

VOID GfxTextShutdown() {
  GfxPurgeGlyphCache();
  GfxUnref(&gDefault);
  gDefaultTried = FALSE;
  GfxFreeTypeShutdown();
}
