// The string functions and the character classes of the "C" locale
// (memcpy, memmove, memset and memcmp are in the images' runtime).
#include <ctype.h>
#include <string.h>

extern "C" {

void *memchr(const void *area, int value, size_t count) {
  const unsigned char *p = static_cast<const unsigned char *>(area);
  for (size_t i = 0; i < count; ++i)
    if (p[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char *>(p + i);
  return nullptr;
}

size_t strlen(const char *s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

size_t strnlen(const char *s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n] != 0) ++n;
  return n;
}

int strncmp(const char *a, const char *b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

int strcmp(const char *a, const char *b) { return strncmp(a, b, static_cast<size_t>(-1)); }

char *strchr(const char *s, int c) {
  for (;; ++s) {
    if (*s == static_cast<char>(c)) return const_cast<char *>(s);
    if (*s == 0) return nullptr;
  }
}

char *strrchr(const char *s, int c) {
  const char *found = nullptr;
  for (;; ++s) {
    if (*s == static_cast<char>(c)) found = s;
    if (*s == 0) return const_cast<char *>(found);
  }
}

char *strstr(const char *haystack, const char *needle) {
  const size_t n = strlen(needle);
  for (; *haystack != 0 || n == 0; ++haystack) {
    if (strncmp(haystack, needle, n) == 0) return const_cast<char *>(haystack);
    if (*haystack == 0) break;
  }
  return nullptr;
}

char *strcpy(char *d, const char *s) {
  char *r = d;
  while ((*d++ = *s++) != 0) {
  }
  return r;
}

char *strncpy(char *d, const char *s, size_t count) {
  size_t i = 0;
  for (; i < count && s[i] != 0; ++i) d[i] = s[i];
  for (; i < count; ++i) d[i] = 0;
  return d;
}

char *strcat(char *d, const char *s) {
  strcpy(d + strlen(d), s);
  return d;
}

char *strncat(char *d, const char *s, size_t count) {
  char *end = d + strlen(d);
  size_t i = 0;
  for (; i < count && s[i] != 0; ++i) end[i] = s[i];
  end[i] = 0;
  return d;
}

size_t strspn(const char *s, const char *accept) {
  size_t n = 0;
  while (s[n] != 0 && strchr(accept, s[n]) != nullptr) ++n;
  return n;
}

size_t strcspn(const char *s, const char *reject) {
  size_t n = 0;
  while (s[n] != 0 && strchr(reject, s[n]) == nullptr) ++n;
  return n;
}

char *strerror(int) { return const_cast<char *>("error"); }

int isdigit(int c) { return c >= '0' && c <= '9'; }
int isupper(int c) { return c >= 'A' && c <= 'Z'; }
int islower(int c) { return c >= 'a' && c <= 'z'; }
int isalpha(int c) { return isupper(c) || islower(c); }
int isalnum(int c) { return isalpha(c) || isdigit(c); }
int isxdigit(int c) { return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int isprint(int c) { return c >= 0x20 && c < 0x7F; }
int isgraph(int c) { return c > 0x20 && c < 0x7F; }
int iscntrl(int c) { return (c >= 0 && c < 0x20) || c == 0x7F; }
int ispunct(int c) { return isgraph(c) && !isalnum(c); }
int toupper(int c) { return islower(c) ? c - 'a' + 'A' : c; }
int tolower(int c) { return isupper(c) ? c - 'A' + 'a' : c; }

}  // extern "C"
