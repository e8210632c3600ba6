#include "gfx/gfx_types.h"

GfxColor GfxUnpremultiply(UINT32 Pixel) {
  UINT32 a = Pixel >> 24;
  if (a == 255) return Pixel;
  if (a == 0) return 0;
  auto div = [a](UINT32 v) { UINT32 r = (v * 255 + a / 2) / a; return r > 255 ? 255u : r; };
  return (a << 24) | (div(GfxRedOf(Pixel)) << 16) | (div(GfxGreenOf(Pixel)) << 8) | div(GfxBlueOf(Pixel));
}

GfxIRect GfxIRect::Intersect(const GfxIRect &O) const {
  GfxIRect r = {Left > O.Left ? Left : O.Left, Top > O.Top ? Top : O.Top, Right < O.Right ? Right : O.Right,
                Bottom < O.Bottom ? Bottom : O.Bottom};
  if (r.IsEmpty()) r = {0, 0, 0, 0};
  return r;
}

GfxMatrix GfxMatrix::Rotation(double Degrees, double Px, double Py) {
  double rad = Degrees * 3.14159265358979323846 / 180.0;
  double s = __builtin_sin(rad);
  double c = __builtin_cos(rad);
  // Whole quarter turns are exact.
  double q = Degrees / 90.0;
  if (q == (double)(INT64)q) {
    INT64 k = ((INT64)q % 4 + 4) % 4;
    static const double kSin[4] = {0, 1, 0, -1};
    static const double kCos[4] = {1, 0, -1, 0};
    s = kSin[k];
    c = kCos[k];
  }
  GfxMatrix r = {c, s, -s, c, 0, 0};
  r.Tx = Px - (c * Px - s * Py);
  r.Ty = Py - (s * Px + c * Py);
  return r;
}

GfxMatrix GfxMatrix::After(const GfxMatrix &F) const {
  GfxMatrix r;
  r.A = A * F.A + C * F.B;
  r.B = B * F.A + D * F.B;
  r.C = A * F.C + C * F.D;
  r.D = B * F.C + D * F.D;
  r.Tx = A * F.Tx + C * F.Ty + Tx;
  r.Ty = B * F.Tx + D * F.Ty + Ty;
  return r;
}

BOOLEAN GfxMatrix::Invert(GfxMatrix *Out) const {
  double det = A * D - B * C;
  if (det == 0 || det != det) return FALSE;
  double inv = 1.0 / det;
  Out->A = D * inv;
  Out->B = -B * inv;
  Out->C = -C * inv;
  Out->D = A * inv;
  Out->Tx = -(Out->A * Tx + Out->C * Ty);
  Out->Ty = -(Out->B * Tx + Out->D * Ty);
  return TRUE;
}

GfxPoint GfxMatrix::Map(float X, float Y) const {
  return {(float)(A * X + C * Y + Tx), (float)(B * X + D * Y + Ty)};
}

VOID GfxMatrix::Map(double X, double Y, double *OutX, double *OutY) const {
  *OutX = A * X + C * Y + Tx;
  *OutY = B * X + D * Y + Ty;
}

BOOLEAN GfxMatrix::IsIntegerTranslation() const {
  return A == 1 && B == 0 && C == 0 && D == 1 && Tx == (double)(INT64)Tx && Ty == (double)(INT64)Ty;
}

GfxRect GfxMatrix::MapRect(const GfxRect &R) const {
  GfxPoint p[4] = {Map(R.Left, R.Top), Map(R.Right, R.Top), Map(R.Right, R.Bottom), Map(R.Left, R.Bottom)};
  GfxRect out = {p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const GfxPoint &q : p) {
    if (q.X < out.Left) out.Left = q.X;
    if (q.X > out.Right) out.Right = q.X;
    if (q.Y < out.Top) out.Top = q.Y;
    if (q.Y > out.Bottom) out.Bottom = q.Y;
  }
  return out;
}
