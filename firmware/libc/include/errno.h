#ifndef FWLIBC_ERRNO_H
#define FWLIBC_ERRNO_H
#include "_fwlibc.h"
FWLIBC_BEGIN
extern int errno;
#define errno errno
#define EPERM 1
#define ENOENT 2
#define EIO 5
#define EBADF 9
#define ENOMEM 12
#define EACCES 13
#define EINVAL 22
#define ENOSYS 38
#define EDOM 33
#define ERANGE 34
#define EOVERFLOW 75
FWLIBC_END
#endif
