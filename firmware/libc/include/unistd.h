#ifndef FWLIBC_UNISTD_H
#define FWLIBC_UNISTD_H
#include "_fwlibc.h"
#include "sys/types.h"
FWLIBC_BEGIN
/* There are no files: every call fails. */
ssize_t read(int, void *, size_t);
ssize_t write(int, const void *, size_t);
int close(int);
off_t lseek(int, off_t, int);
FWLIBC_END
#endif
