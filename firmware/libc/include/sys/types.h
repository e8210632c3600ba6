#ifndef FWLIBC_SYS_TYPES_H
#define FWLIBC_SYS_TYPES_H
#include "../_fwlibc.h"
typedef long long off_t;
typedef long long ssize_t;
#endif
