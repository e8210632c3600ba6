// The memory routines the compiler emits calls to for copies, fills and
// comparisons of objects. The firmware build compiles with -ffreestanding, so
// these loops are not turned back into calls to themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memcpy(void *destination, const void *source, size_t count) {
  unsigned char *d = static_cast<unsigned char *>(destination);
  const unsigned char *s = static_cast<const unsigned char *>(source);
  if (((reinterpret_cast<uintptr_t>(d) | reinterpret_cast<uintptr_t>(s)) & 7) == 0) {
    for (; count >= 8; count -= 8, d += 8, s += 8) *reinterpret_cast<uint64_t *>(d) = *reinterpret_cast<const uint64_t *>(s);
  }
  while (count-- != 0) *d++ = *s++;
  return destination;
}

void *memmove(void *destination, const void *source, size_t count) {
  unsigned char *d = static_cast<unsigned char *>(destination);
  const unsigned char *s = static_cast<const unsigned char *>(source);
  if (d == s || count == 0) return destination;
  if (reinterpret_cast<uintptr_t>(d) < reinterpret_cast<uintptr_t>(s) ||
      reinterpret_cast<uintptr_t>(d) >= reinterpret_cast<uintptr_t>(s) + count) {
    while (count-- != 0) *d++ = *s++;
  } else {
    // The destination overlaps the end of the source: copy from the end.
    d += count;
    s += count;
    while (count-- != 0) *--d = *--s;
  }
  return destination;
}

void *memset(void *destination, int value, size_t count) {
  unsigned char *d = static_cast<unsigned char *>(destination);
  const unsigned char byte = static_cast<unsigned char>(value);
  if ((reinterpret_cast<uintptr_t>(d) & 7) == 0) {
    const uint64_t word = byte * 0x0101010101010101ULL;
    for (; count >= 8; count -= 8, d += 8) *reinterpret_cast<uint64_t *>(d) = word;
  }
  while (count-- != 0) *d++ = byte;
  return destination;
}

int memcmp(const void *a, const void *b, size_t count) {
  const unsigned char *x = static_cast<const unsigned char *>(a);
  const unsigned char *y = static_cast<const unsigned char *>(b);
  for (size_t i = 0; i < count; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

}  // extern "C"
