#ifndef FWLIBC_MATH_H
#define FWLIBC_MATH_H
#include "_fwlibc.h"
FWLIBC_BEGIN
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")
#define M_PI 3.14159265358979323846
#define isnan(x) __builtin_isnan(x)
#define isinf(x) __builtin_isinf(x)
#define isfinite(x) __builtin_isfinite(x)
#define signbit(x) __builtin_signbit(x)
double fabs(double);
double floor(double);
double ceil(double);
double round(double);
long lround(double);
long long llround(double);
double sqrt(double);
double fmod(double, double);
double sin(double);
double cos(double);
double tan(double);
double atan(double);
double atan2(double, double);
double exp(double);
double log(double);
double pow(double, double);
double frexp(double, int *);
double ldexp(double, int);
double modf(double, double *);
float fabsf(float);
float floorf(float);
float ceilf(float);
float roundf(float);
long lroundf(float);
float sqrtf(float);
float powf(float, float);
FWLIBC_END
#endif
