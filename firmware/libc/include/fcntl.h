#ifndef FWLIBC_FCNTL_H
#define FWLIBC_FCNTL_H
#include "_fwlibc.h"
FWLIBC_BEGIN
/* There are no files: open fails. */
#define O_RDONLY 0
#define O_WRONLY 1
#define O_RDWR 2
#define O_CREAT 0100
#define O_TRUNC 01000
#define O_APPEND 02000
#define O_EXCL 0200
int open(const char *, int, ...);
FWLIBC_END
#endif
