#ifndef FWLIBC_STDLIB_H
#define FWLIBC_STDLIB_H
#include "_fwlibc.h"
FWLIBC_BEGIN
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 0x7fff
/* Over the driver's pool; blocks are 16-byte aligned. */
void *malloc(size_t);
void *calloc(size_t, size_t);
void *realloc(void *, size_t);
void free(void *);
void qsort(void *, size_t, size_t, int (*)(const void *, const void *));
void *bsearch(const void *, const void *, size_t, size_t, int (*)(const void *, const void *));
int abs(int);
long labs(long);
long long llabs(long long);
long strtol(const char *, char **, int);
unsigned long strtoul(const char *, char **, int);
long long strtoll(const char *, char **, int);
unsigned long long strtoull(const char *, char **, int);
int atoi(const char *);
double strtod(const char *, char **);
double atof(const char *);
long atol(const char *);
/* There is no environment: always null. */
char *getenv(const char *);
/* Stop the machine with a message: a library's broken invariant. */
FWLIBC_NORETURN void abort(void);
FWLIBC_NORETURN void exit(int);
int rand(void);
void srand(unsigned);
FWLIBC_END
#endif
