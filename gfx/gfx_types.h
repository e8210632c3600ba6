// Geometry and colour values of the graphics kit. Coordinates are floats with
// y growing downwards; colours are 32-bit ARGB values (alpha in the top byte,
// not premultiplied).
#pragma once

#include "uefi/base.h"

using GfxColor = UINT32;

constexpr GfxColor GfxArgb(UINT32 A, UINT32 R, UINT32 G, UINT32 B) { return (A << 24) | (R << 16) | (G << 8) | B; }
constexpr UINT32 GfxAlphaOf(GfxColor C) { return C >> 24; }
constexpr UINT32 GfxRedOf(GfxColor C) { return (C >> 16) & 0xFF; }
constexpr UINT32 GfxGreenOf(GfxColor C) { return (C >> 8) & 0xFF; }
constexpr UINT32 GfxBlueOf(GfxColor C) { return C & 0xFF; }

// A pixel as the kit keeps it: premultiplied ARGB, which in memory is blue,
// green, red, alpha.
inline UINT32 GfxPremultiply(GfxColor C) {
  const UINT32 a = GfxAlphaOf(C);
  if (a == 255) return C;
  auto mul = [a](UINT32 v) { UINT32 t = v * a + 128; return (t + (t >> 8)) >> 8; };
  return (a << 24) | (mul(GfxRedOf(C)) << 16) | (mul(GfxGreenOf(C)) << 8) | mul(GfxBlueOf(C));
}
GfxColor GfxUnpremultiply(UINT32 Pixel);

struct GfxPoint {
  float X;
  float Y;
};

struct GfxRect {
  float Left;
  float Top;
  float Right;
  float Bottom;

  static GfxRect FromSize(float X, float Y, float W, float H) { return {X, Y, X + W, Y + H}; }
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  BOOLEAN IsEmpty() const { return !(Left < Right && Top < Bottom); }
};

// An integer rectangle of pixels, right and bottom exclusive.
struct GfxIRect {
  INT32 Left;
  INT32 Top;
  INT32 Right;
  INT32 Bottom;
  BOOLEAN IsEmpty() const { return Left >= Right || Top >= Bottom; }
  GfxIRect Intersect(const GfxIRect &O) const;
};

// An affine map: x' = A x + C y + Tx, y' = B x + D y + Ty.
struct GfxMatrix {
  double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;

  static GfxMatrix Translation(double X, double Y) { return {1, 0, 0, 1, X, Y}; }
  static GfxMatrix Scaling(double X, double Y) { return {X, 0, 0, Y, 0, 0}; }
  // Rotation by Degrees (clockwise on the screen) about (Px, Py).
  static GfxMatrix Rotation(double Degrees, double Px, double Py);

  // This map applied after First.
  GfxMatrix After(const GfxMatrix &First) const;
  // FALSE when the map cannot be inverted.
  BOOLEAN Invert(GfxMatrix *Out) const;
  GfxPoint Map(float X, float Y) const;
  VOID Map(double X, double Y, double *OutX, double *OutY) const;
  // No rotation or skew.
  BOOLEAN IsAxisAligned() const { return B == 0 && C == 0; }
  // A pure translation by whole pixels.
  BOOLEAN IsIntegerTranslation() const;
  // The bounds of a rectangle mapped.
  GfxRect MapRect(const GfxRect &R) const;
};
