// The firmware C library under the calls the libraries make of it: pool
// allocation with C's alignment and failure rules, sorting, number parsing
// and formatting, setjmp and longjmp across frames, the mathematical
// functions, and the file and clock calls that must fail cleanly.
#include <math.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <errno.h>

#include "firmware/selftest/selftest.h"

namespace {

template <typename F>
F Opaque(F f) {
  __asm__("" : "+r"(f));
  return f;
}

void CheckAllocation() {
  bool aligned = true;
  void *blocks[16];
  for (int i = 0; i < 16; ++i) {
    blocks[i] = malloc(static_cast<size_t>(i) * 7 + 1);
    aligned = aligned && blocks[i] != nullptr && (reinterpret_cast<uintptr_t>(blocks[i]) & 15) == 0;
  }
  for (void *b : blocks) free(b);
  SelfTestCheck(aligned, u"malloc gives 16-byte aligned blocks");

  unsigned char *p = static_cast<unsigned char *>(malloc(10));
  for (int i = 0; i < 10; ++i) p[i] = static_cast<unsigned char>(i + 1);
  p = static_cast<unsigned char *>(realloc(p, 5000));
  bool kept = p != nullptr;
  for (int i = 0; kept && i < 10; ++i) kept = p[i] == i + 1;
  SelfTestCheck(kept, u"realloc keeps the contents when it grows a block");
  // More than the pool has: null, and the old block stays usable.
  unsigned char *huge = static_cast<unsigned char *>(realloc(p, static_cast<size_t>(1) << 40));
  SelfTestCheck(huge == nullptr && p[9] == 10, u"realloc beyond the pool fails and keeps the block");
  free(p);

  unsigned char *zeroed = static_cast<unsigned char *>(calloc(100, 3));
  bool zero = zeroed != nullptr;
  for (int i = 0; zero && i < 300; ++i) zero = zeroed[i] == 0;
  SelfTestCheck(zero, u"calloc clears its block");
  free(zeroed);
  SelfTestCheck(calloc(SIZE_MAX / 2, 3) == nullptr, u"calloc of an overflowing size fails");
  free(nullptr);
}

int CompareInts(const void *a, const void *b) {
  const int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return x < y ? -1 : x > y;
}

void CheckSortingAndParsing() {
  int values[97];
  uint32_t state = 7;
  for (int &v : values) {
    state = state * 1103515245u + 12345u;
    v = static_cast<int>(state >> 20) % 50 - 25;  // many duplicates
  }
  qsort(values, 97, sizeof values[0], CompareInts);
  bool sorted = true;
  for (int i = 1; i < 97; ++i) sorted = sorted && values[i - 1] <= values[i];
  SelfTestCheck(sorted, u"qsort sorts with duplicates");

  struct Case {
    const char *text;
    int base;
    long value;
    size_t consumed;
  };
  const Case cases[] = {
      {"  -42x", 10, -42, 5}, {"0x1F", 0, 31, 4}, {"017", 0, 15, 3}, {"z", 36, 35, 1}, {"+", 10, 0, 0}, {"0x", 16, 0, 1},
  };
  bool parsed = true;
  for (const Case &c : cases) {
    char *end = nullptr;
    const long v = strtol(c.text, &end, c.base);
    parsed = parsed && v == c.value && static_cast<size_t>(end - c.text) == c.consumed;
  }
  SelfTestCheck(parsed, u"strtol parses signs, bases and prefixes");
  errno = 0;
  SelfTestCheck(strtol("99999999999", nullptr, 10) == 2147483647L && errno == ERANGE, u"strtol clamps an overflow");
  SelfTestCheck(strtoull("18446744073709551615", nullptr, 10) == UINT64_MAX, u"strtoull reads the largest value");

  char text[32];
  const int n = snprintf(text, sizeof text, "%5d|%-3s|%08llx|%c%%", -17, "ab", 0xBEEFULL, 'q');
  SelfTestCheck(n == 21 && strcmp(text, "  -17|ab |0000beef|q%") == 0, u"snprintf formats integers, strings and characters");
  char small[6];
  SelfTestCheck(snprintf(small, sizeof small, "%s", "truncated") == 9 && strcmp(small, "trunc") == 0,
                u"snprintf truncates and counts what it would have written");
  SelfTestCheck(strstr("boot order", "order") != nullptr && strstr("boot", "boots") == nullptr && strrchr("a/b/c", '/')[1] == 'c',
                u"strstr and strrchr");
}

jmp_buf gJump;

__attribute__((noinline)) void JumpBack(int depth, int value) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth > 0) JumpBack(depth - 1, value + frame[0] * 0);
  longjmp(gJump, value);
}

void CheckJumps() {
  volatile int kept = 0x1234;
  volatile double floating = 2.5;
  int result = setjmp(gJump);
  if (result == 0) {
    kept = 0x5678;
    Opaque(&JumpBack)(5, 3);
  }
  SelfTestCheck(result == 3 && kept == 0x5678 && floating == 2.5, u"longjmp returns to setjmp across frames", result);
  result = setjmp(gJump);
  if (result == 0) Opaque(&JumpBack)(0, 0);
  SelfTestCheck(result == 1, u"longjmp with 0 makes setjmp return 1", result);
}

// A bit for each false entry.
template <size_t N>
UINT64 Failed(const bool (&results)[N]) {
  UINT64 bits = 0;
  for (size_t i = 0; i < N; ++i)
    if (!results[i]) bits |= UINT64{1} << i;
  return bits;
}

bool Near(double a, double b) { return fabs(a - b) <= 1e-12 * (fabs(b) > 1 ? fabs(b) : 1); }

void CheckMathAndStubs() {
  auto atan2Fn = Opaque(&atan2);
  const bool trig[] = {Near(atan2Fn(1, -1), 3 * M_PI / 4), Near(atan2Fn(-1, 0), -M_PI / 2), Near(sin(M_PI / 6), 0.5),
                       Near(cos(M_PI / 3), 0.5), Near(exp(1), 2.718281828459045), Near(log(10), 2.302585092994046)};
  SelfTestCheck(Failed(trig) == 0, u"atan2, sin, cos, exp and log", Failed(trig));
  const bool powers[] = {Near(pow(2, 10), 1024), Near(pow(-2, 3), -8), Near(pow(9, 0.5), 3), isnan(pow(-2, 0.5)) != 0,
                         pow(0, -1) == HUGE_VAL};
  SelfTestCheck(Failed(powers) == 0, u"pow with integral, fractional and zero cases", Failed(powers));
  SelfTestCheck(floor(-2.5) == -3 && ceil(-2.5) == -2 && floor(3.0) == 3 && sqrt(2.25) == 1.5 && Near(fmod(7.5, 2), 1.5),
                u"floor, ceil, sqrt and fmod");
  auto roundFn = Opaque(&round);
  SelfTestCheck(roundFn(2.5) == 3 && roundFn(-2.5) == -3 && roundFn(0.49999999999999994) == 0 && roundFn(-0.4) == 0 &&
                    lround(1e9 + 0.5) == 1000000001L && roundf(-1.5f) == -2.0f,
                u"round and lround take halves away from zero");
  int e = 0;
  SelfTestCheck(frexp(48, &e) == 0.75 && e == 6 && ldexp(0.75, 6) == 48, u"frexp and ldexp");

  SelfTestCheck(fopen("a", "r") == nullptr && time(nullptr) == -1 && gmtime(nullptr) == nullptr && getenv("PATH") == nullptr,
                u"files, the clock and the environment fail cleanly");
}

}  // namespace

void CheckCLibrary() {
  CheckAllocation();
  CheckSortingAndParsing();
  CheckJumps();
  CheckMathAndStubs();
}
