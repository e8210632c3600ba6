#ifndef FWLIBC_STDIO_H
#define FWLIBC_STDIO_H
#include <stdarg.h>
#include "_fwlibc.h"
FWLIBC_BEGIN
/* There are no files: opening fails, writes to the standard streams are
   dropped, every other call fails. Formatting into memory works. */
typedef struct FwLibcFile FILE;
typedef long long fpos_t;
extern FILE *const stdin;
extern FILE *const stdout;
extern FILE *const stderr;
#define stdin stdin
#define stdout stdout
#define stderr stderr
#define EOF (-1)
#define BUFSIZ 512
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
FILE *fopen(const char *, const char *);
int fclose(FILE *);
size_t fread(void *, size_t, size_t, FILE *);
size_t fwrite(const void *, size_t, size_t, FILE *);
int fseek(FILE *, long, int);
long ftell(FILE *);
int fflush(FILE *);
int ferror(FILE *);
int feof(FILE *);
int fgetc(FILE *);
int getc(FILE *);
char *fgets(char *, int, FILE *);
int fputc(int, FILE *);
int putc(int, FILE *);
int fputs(const char *, FILE *);
int puts(const char *);
int putchar(int);
int printf(const char *, ...);
int fprintf(FILE *, const char *, ...);
int vfprintf(FILE *, const char *, va_list);
int vprintf(const char *, va_list);
/* %d %i %u %x %X %o %c %s %p %% with flags - 0 + space #, width, precision
   and the hh h l ll z j t length modifiers; floating point prints as "?". */
int snprintf(char *, size_t, const char *, ...);
int vsnprintf(char *, size_t, const char *, va_list);
int sprintf(char *, const char *, ...);
int vsprintf(char *, const char *, va_list);
int sscanf(const char *, const char *, ...);
int remove(const char *);
FWLIBC_END
#endif
