// The standard streams of the firmware C library: there are no files, so
// opening fails and reads fail; what a library writes to the standard
// streams (diagnostics) is dropped. Formatting into memory is real.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

struct FwLibcFile {
  int unused;
};

namespace {

FwLibcFile gStandard[3];

// Appends to a bounded buffer and counts what would have been written.
struct Sink {
  char *out;
  size_t room;
  size_t count;
  void Put(char c) {
    if (count + 1 < room) out[count] = c;
    ++count;
  }
  void Repeat(char c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
};

// One conversion of an integer: digits of value in base, with the flags.
void PutInteger(Sink &sink, unsigned long long value, bool negative, unsigned base, bool upper, int width, int precision,
                bool left, bool zero, char sign, const char *prefix) {
  char digits[24];
  int n = 0;
  const char *alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (value != 0) {
    digits[n++] = alphabet[value % base];
    value /= base;
  }
  if (precision < 0 && n == 0) digits[n++] = '0';
  const int zeros = precision > n ? precision - n : 0;
  const char signChar = negative ? '-' : sign;
  const int prefixLength = static_cast<int>(strlen(prefix));
  int length = n + zeros + (signChar != 0 ? 1 : 0) + prefixLength;
  const int pad = width > length ? width - length : 0;
  if (!left && !(zero && precision < 0)) sink.Repeat(' ', pad);
  if (signChar != 0) sink.Put(signChar);
  for (int i = 0; i < prefixLength; ++i) sink.Put(prefix[i]);
  if (!left && zero && precision < 0) sink.Repeat('0', pad);
  sink.Repeat('0', zeros);
  while (n > 0) sink.Put(digits[--n]);
  if (left) sink.Repeat(' ', pad);
}

}  // namespace

extern "C" {

FILE *const stdin = &gStandard[0];
FILE *const stdout = &gStandard[1];
FILE *const stderr = &gStandard[2];

int vsnprintf(char *out, size_t room, const char *format, va_list args) {
  Sink sink{out, room, 0};
  for (const char *f = format; *f != 0; ++f) {
    if (*f != '%') {
      sink.Put(*f);
      continue;
    }
    bool left = false, zero = false, alternate = false;
    char sign = 0;
    for (;; ++f) {
      if (f[1] == '-') left = true;
      else if (f[1] == '0') zero = true;
      else if (f[1] == '+') sign = '+';
      else if (f[1] == ' ') { if (sign == 0) sign = ' '; }
      else if (f[1] == '#') alternate = true;
      else break;
    }
    ++f;
    int width = 0;
    if (*f == '*') {
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
    }
    int precision = -1;
    if (*f == '.') {
      ++f;
      precision = 0;
      if (*f == '*') {
        precision = va_arg(args, int);
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') precision = precision * 10 + (*f++ - '0');
      }
    }
    int size = 0;  // 0 int, 1 long, 2 long long, 3 size_t/intmax/ptrdiff, -1 short, -2 char
    for (;; ++f) {
      if (*f == 'l') size = size == 1 ? 2 : 1;
      else if (*f == 'h') size = size == -1 ? -2 : -1;
      else if (*f == 'z' || *f == 'j' || *f == 't') size = 3;
      else break;
    }
    const char c = *f;
    if (c == 0) break;
    switch (c) {
      case 'd':
      case 'i': {
        long long v;
        if (size == 2 || size == 3) v = va_arg(args, long long);
        else if (size == 1) v = va_arg(args, long);
        else v = va_arg(args, int);
        if (size == -1) v = static_cast<short>(v);
        if (size == -2) v = static_cast<signed char>(v);
        const unsigned long long magnitude = v < 0 ? 0 - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        PutInteger(sink, magnitude, v < 0, 10, false, width, precision, left, zero, sign, "");
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v;
        if (size == 2 || size == 3) v = va_arg(args, unsigned long long);
        else if (size == 1) v = va_arg(args, unsigned long);
        else v = va_arg(args, unsigned);
        if (size == -1) v = static_cast<unsigned short>(v);
        if (size == -2) v = static_cast<unsigned char>(v);
        const unsigned base = c == 'u' ? 10 : c == 'o' ? 8 : 16;
        const char *prefix = alternate && v != 0 ? (c == 'x' ? "0x" : c == 'X' ? "0X" : c == 'o' ? "0" : "") : "";
        PutInteger(sink, v, false, base, c == 'X', width, precision, left, zero, 0, prefix);
        break;
      }
      case 'p':
        PutInteger(sink, reinterpret_cast<uintptr_t>(va_arg(args, void *)), false, 16, false, width, -1, left, false, 0, "0x");
        break;
      case 'c': {
        const char ch = static_cast<char>(va_arg(args, int));
        if (!left) sink.Repeat(' ', width - 1);
        sink.Put(ch);
        if (left) sink.Repeat(' ', width - 1);
        break;
      }
      case 's': {
        const char *s = va_arg(args, const char *);
        if (s == nullptr) s = "(null)";
        const int n = static_cast<int>(precision >= 0 ? strnlen(s, static_cast<size_t>(precision)) : strlen(s));
        if (!left) sink.Repeat(' ', width - n);
        for (int i = 0; i < n; ++i) sink.Put(s[i]);
        if (left) sink.Repeat(' ', width - n);
        break;
      }
      case 'f':
      case 'e':
      case 'g':
      case 'F':
      case 'E':
      case 'G':
        static_cast<void>(va_arg(args, double));
        sink.Put('?');
        break;
      case 'n':
        break;
      default:
        sink.Put(c);
        break;
    }
  }
  if (room > 0) out[sink.count < room ? sink.count : room - 1] = 0;
  return sink.count > INT32_MAX ? -1 : static_cast<int>(sink.count);
}

int snprintf(char *out, size_t room, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, room, format, args);
  va_end(args);
  return n;
}

int vsprintf(char *out, const char *format, va_list args) { return vsnprintf(out, SIZE_MAX, format, args); }

int sprintf(char *out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, SIZE_MAX, format, args);
  va_end(args);
  return n;
}

int sscanf(const char *, const char *, ...) { return EOF; }

FILE *fopen(const char *, const char *) { return nullptr; }
int fclose(FILE *) { return EOF; }
size_t fread(void *, size_t, size_t, FILE *) { return 0; }
size_t fwrite(const void *, size_t size, size_t count, FILE *stream) {
  return stream == stdout || stream == stderr ? count : 0;
}
int fseek(FILE *, long, int) { return -1; }
long ftell(FILE *) { return -1; }
int fflush(FILE *) { return 0; }
int ferror(FILE *stream) { return stream == stdout || stream == stderr ? 0 : 1; }
int feof(FILE *) { return 1; }
int fgetc(FILE *) { return EOF; }
int getc(FILE *) { return EOF; }
char *fgets(char *, int, FILE *) { return nullptr; }
int fputc(int c, FILE *stream) { return stream == stdout || stream == stderr ? static_cast<unsigned char>(c) : EOF; }
int putc(int c, FILE *stream) { return fputc(c, stream); }
int fputs(const char *, FILE *stream) { return stream == stdout || stream == stderr ? 0 : EOF; }
int puts(const char *) { return 0; }
int putchar(int c) { return static_cast<unsigned char>(c); }
int vfprintf(FILE *stream, const char *format, va_list args) {
  if (stream != stdout && stream != stderr) return -1;
  return vsnprintf(nullptr, 0, format, args);
}
int fprintf(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stream, format, args);
  va_end(args);
  return n;
}
int vprintf(const char *format, va_list args) { return vfprintf(stdout, format, args); }
int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stdout, format, args);
  va_end(args);
  return n;
}
int remove(const char *) { return -1; }

int open(const char *, int, ...) { return -1; }
ssize_t read(int, void *, size_t) { return -1; }
ssize_t write(int, const void *, size_t) { return -1; }
int close(int) { return -1; }
off_t lseek(int, off_t, int) { return -1; }
int sigprocmask(int, const sigset_t *, sigset_t *old) {
  if (old != nullptr) *old = 0;
  return 0;
}

}  // extern "C"
