// The mathematical functions the libraries call (the compositor's gradients
// and filters), on the x87 unit where it has the instruction, which gives
// results correctly rounded to double in the ranges the libraries use.
#include <math.h>
#include <stdint.h>
#include <string.h>

namespace {

uint64_t Bits(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return b;
}

double FromBits(uint64_t b) {
  double x;
  memcpy(&x, &b, sizeof x);
  return x;
}

// 2 to the power y, for any finite y (the x87 unit's extended range).
long double Exp2(long double y) {
  long double r;
  __asm__(
      "fld %%st(0)\n\t"
      "frndint\n\t"              // n = round(y)
      "fxch\n\t"
      "fsub %%st(1), %%st\n\t"   // y - n, in [-1/2, 1/2]
      "f2xm1\n\t"                // 2^(y-n) - 1
      "fld1\n\t"
      "faddp\n\t"
      "fscale\n\t"           // times 2^n
      "fstp %%st(1)\n\t"
      : "=t"(r)
      : "0"(y));
  return r;
}

// y times log2(x), for x > 0.
long double YLog2X(long double y, long double x) {
  long double r;
  __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}

}  // namespace

extern "C" {

double fabs(double x) { return FromBits(Bits(x) & ~(1ULL << 63)); }

double floor(double x) {
  if (!(fabs(x) < 4503599627370496.0)) return x;  // 2^52 and above, NaN: whole already
  double t = static_cast<double>(static_cast<int64_t>(x));
  if (t > x) t -= 1.0;
  return t == 0 ? FromBits(Bits(x) & (1ULL << 63)) : t;
}

double ceil(double x) {
  if (!(fabs(x) < 4503599627370496.0)) return x;
  double t = static_cast<double>(static_cast<int64_t>(x));
  if (t < x) t += 1.0;
  return t == 0 ? FromBits(Bits(x) & (1ULL << 63)) : t;
}

// Halves away from zero.
double round(double x) {
  const double magnitude = fabs(x);
  if (!(magnitude < 4503599627370496.0)) return x;
  double whole = floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1.0;
  return FromBits(Bits(whole) | (Bits(x) & (1ULL << 63)));
}

long lround(double x) { return static_cast<long>(round(x)); }
long long llround(double x) { return static_cast<long long>(round(x)); }
float roundf(float x) { return static_cast<float>(round(x)); }
long lroundf(float x) { return static_cast<long>(round(x)); }

double sqrt(double x) {
  double r;
  __asm__("sqrtsd %1, %0" : "=x"(r) : "x"(x));
  return r;
}

double fmod(double x, double y) {
  long double r;
  __asm__(
      "1:\n\t"
      "fprem\n\t"
      "fnstsw %%ax\n\t"
      "testw $0x400, %%ax\n\t"
      "jnz 1b"
      : "=t"(r)
      : "0"(static_cast<long double>(x)), "u"(static_cast<long double>(y))
      : "ax");
  return static_cast<double>(r);
}

double sin(double x) {
  long double r;
  __asm__("fsin" : "=t"(r) : "0"(static_cast<long double>(x)));
  return static_cast<double>(r);
}

double cos(double x) {
  long double r;
  __asm__("fcos" : "=t"(r) : "0"(static_cast<long double>(x)));
  return static_cast<double>(r);
}

double tan(double x) { return sin(x) / cos(x); }

double atan2(double y, double x) {
  long double r;
  __asm__("fpatan" : "=t"(r) : "0"(static_cast<long double>(x)), "u"(static_cast<long double>(y)) : "st(1)");
  return static_cast<double>(r);
}

double atan(double x) { return atan2(x, 1.0); }

double exp(double x) {
  if (isnan(x)) return x;
  if (x > 710) return HUGE_VAL;
  if (x < -746) return 0;
  return static_cast<double>(Exp2(static_cast<long double>(x) * 1.4426950408889634073599246810018921L));
}

double log(double x) {
  if (isnan(x) || x < 0) return NAN;
  if (x == 0) return -HUGE_VAL;
  if (isinf(x)) return x;
  return static_cast<double>(YLog2X(0.6931471805599453094172321214581766L, x));
}

double pow(double x, double y) {
  if (y == 0) return 1;
  if (isnan(x) || isnan(y)) return NAN;
  const bool integral = floor(y) == y;
  const bool odd = integral && fabs(y) < 9007199254740992.0 && (static_cast<int64_t>(y) & 1) != 0;
  if (x == 0) return y > 0 ? (odd ? x : 0.0) : (odd ? 1 / x : HUGE_VAL);
  if (x < 0 && !integral) return NAN;
  const double magnitude = fabs(x);
  if (isinf(magnitude) || isinf(y)) {
    if (isinf(y)) return magnitude == 1 ? 1 : (magnitude > 1) == (y > 0) ? HUGE_VAL : 0;
    return y > 0 ? (x < 0 && odd ? -HUGE_VAL : HUGE_VAL) : (x < 0 && odd ? -0.0 : 0.0);
  }
  const long double e = YLog2X(y, magnitude);
  double r;
  if (e > 16384) r = HUGE_VAL;
  else if (e < -16500) r = 0;
  else r = static_cast<double>(Exp2(e));
  return x < 0 && odd ? -r : r;
}

double frexp(double x, int *exponent) {
  const uint64_t b = Bits(x);
  const int e = static_cast<int>((b >> 52) & 0x7FF);
  if (x == 0 || e == 0x7FF) {
    *exponent = 0;
    return x;
  }
  if (e == 0) {  // subnormal: scale into the normal range first
    double r = frexp(x * 18014398509481984.0, exponent);  // 2^54
    *exponent -= 54;
    return r;
  }
  *exponent = e - 1022;
  return FromBits((b & ~(0x7FFULL << 52)) | (1022ULL << 52));
}

double ldexp(double x, int exponent) {
  long double r;
  __asm__("fscale" : "=t"(r) : "0"(static_cast<long double>(x)), "u"(static_cast<long double>(exponent)));
  return static_cast<double>(r);
}

double modf(double x, double *whole) {
  const double w = x < 0 ? ceil(x) : floor(x);
  *whole = w;
  return isinf(x) ? FromBits(Bits(x) & (1ULL << 63)) : x - w;
}

float fabsf(float x) { return static_cast<float>(fabs(x)); }
float floorf(float x) { return static_cast<float>(floor(x)); }
float ceilf(float x) { return static_cast<float>(ceil(x)); }
float sqrtf(float x) {
  float r;
  __asm__("sqrtss %1, %0" : "=x"(r) : "x"(x));
  return r;
}
float powf(float x, float y) { return static_cast<float>(pow(x, y)); }

}  // extern "C"
