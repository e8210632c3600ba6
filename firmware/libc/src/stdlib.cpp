// Sorting, searching, number parsing and the process calls of the firmware C
// library.
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "firmware/runtime/runtime.h"

namespace {

void Swap(unsigned char *a, unsigned char *b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Moves the element at root down the heap of count elements.
void SiftDown(unsigned char *base, size_t root, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  for (;;) {
    size_t child = 2 * root + 1;
    if (child >= count) return;
    if (child + 1 < count && compare(base + child * size, base + (child + 1) * size) < 0) ++child;
    if (compare(base + root * size, base + child * size) >= 0) return;
    Swap(base + root * size, base + child * size, size);
    root = child;
  }
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Parses the magnitude as strtoull does; *negative tells the sign. Overflow
// gives the largest value and *overflow.
unsigned long long ParseUnsigned(const char *s, char **end, int base, bool *negative, bool *overflow) {
  const char *p = s;
  *negative = false;
  *overflow = false;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+' || *p == '-') *negative = *p++ == '-';
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  if (base < 2 || base > 36) {
    if (end != nullptr) *end = const_cast<char *>(s);
    errno = EINVAL;
    return 0;
  }
  unsigned long long value = 0;
  const char *digits = p;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    if (value > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) *overflow = true;
    if (!*overflow) value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (end != nullptr) *end = const_cast<char *>(p == digits ? s : p);
  if (*overflow) {
    errno = ERANGE;
    return ULLONG_MAX;
  }
  return value;
}

long long ParseSigned(const char *s, char **end, int base, long long min, long long max) {
  bool negative, overflow;
  const unsigned long long magnitude = ParseUnsigned(s, end, base, &negative, &overflow);
  const unsigned long long limit = negative ? static_cast<unsigned long long>(-(min + 1)) + 1 : static_cast<unsigned long long>(max);
  if (overflow || magnitude > limit) {
    errno = ERANGE;
    return negative ? min : max;
  }
  return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

unsigned long long ParseUnsignedWrapped(const char *s, char **end, int base, unsigned long long max) {
  bool negative, overflow;
  const unsigned long long magnitude = ParseUnsigned(s, end, base, &negative, &overflow);
  if (overflow || magnitude > max) {
    errno = ERANGE;
    return max;
  }
  return negative ? (0 - magnitude) & max : magnitude;
}

unsigned gRandom = 1;

}  // namespace

extern "C" {

int errno = 0;

// Heap sort: no recursion and no extra memory, whatever the input.
void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  unsigned char *b = static_cast<unsigned char *>(base);
  if (count < 2 || size == 0) return;
  for (size_t i = count / 2; i-- > 0;) SiftDown(b, i, count, size, compare);
  for (size_t n = count - 1; n > 0; --n) {
    Swap(b, b + n * size, size);
    SiftDown(b, 0, n, size, compare);
  }
}

void *bsearch(const void *key, const void *base, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  const unsigned char *b = static_cast<const unsigned char *>(base);
  size_t low = 0, high = count;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const int order = compare(key, b + mid * size);
    if (order == 0) return const_cast<unsigned char *>(b + mid * size);
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return nullptr;
}

int abs(int v) { return v < 0 ? -v : v; }
long labs(long v) { return v < 0 ? -v : v; }
long long llabs(long long v) { return v < 0 ? -v : v; }

long long strtoll(const char *s, char **end, int base) { return ParseSigned(s, end, base, LLONG_MIN, LLONG_MAX); }
long strtol(const char *s, char **end, int base) { return static_cast<long>(ParseSigned(s, end, base, LONG_MIN, LONG_MAX)); }
unsigned long long strtoull(const char *s, char **end, int base) { return ParseUnsignedWrapped(s, end, base, ULLONG_MAX); }
unsigned long strtoul(const char *s, char **end, int base) { return static_cast<unsigned long>(ParseUnsignedWrapped(s, end, base, ULONG_MAX)); }
int atoi(const char *s) { return static_cast<int>(strtol(s, nullptr, 10)); }
long atol(const char *s) { return strtol(s, nullptr, 10); }

char *getenv(const char *) { return nullptr; }

void abort(void) { FirmwareFatal(u"a library called abort"); }
void exit(int) { FirmwareFatal(u"a library called exit"); }

void FwLibcAssertFailed(const char *, int) { FirmwareFatal(u"a library's assertion failed"); }

int rand(void) {
  gRandom = gRandom * 1103515245u + 12345u;
  return static_cast<int>((gRandom >> 16) & RAND_MAX);
}
void srand(unsigned seed) { gRandom = seed; }

time_t time(time_t *out) {
  if (out != nullptr) *out = -1;
  return -1;
}
clock_t clock(void) { return -1; }
struct tm *gmtime(const time_t *) { return nullptr; }
struct tm *localtime(const time_t *) { return nullptr; }
struct tm *gmtime_r(const time_t *, struct tm *) { return nullptr; }
time_t mktime(struct tm *) { return -1; }

}  // extern "C"

extern "C" {

// Decimal numbers with an optional fraction and exponent.
double strtod(const char *s, char **end) {
  const char *p = s;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double value = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p, digits = true) value = value * 10 + (*p - '0');
  int scale = 0;
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p, digits = true) {
      value = value * 10 + (*p - '0');
      --scale;
    }
  }
  if (!digits) {
    if (end != nullptr) *end = const_cast<char *>(s);
    return 0;
  }
  if (*p == 'e' || *p == 'E') {
    const char *e = p + 1;
    bool negativeExponent = false;
    if (*e == '+' || *e == '-') negativeExponent = *e++ == '-';
    if (*e >= '0' && *e <= '9') {
      int exponent = 0;
      for (; *e >= '0' && *e <= '9'; ++e)
        if (exponent < 10000) exponent = exponent * 10 + (*e - '0');
      scale += negativeExponent ? -exponent : exponent;
      p = e;
    }
  }
  double factor = 1;
  for (int i = 0; i < (scale < 0 ? -scale : scale) && factor < 1e308; ++i) factor *= 10;
  value = scale < 0 ? value / factor : value * factor;
  if (end != nullptr) *end = const_cast<char *>(p);
  return negative ? -value : value;
}

double atof(const char *s) { return strtod(s, nullptr); }

}  // extern "C"
