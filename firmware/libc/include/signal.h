#ifndef FWLIBC_SIGNAL_H
#define FWLIBC_SIGNAL_H
#include "_fwlibc.h"
FWLIBC_BEGIN
/* There are no signals: masking them has nothing to do. */
typedef unsigned long long sigset_t;
#define SIG_BLOCK 0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2
int sigprocmask(int, const sigset_t *, sigset_t *);
FWLIBC_END
#endif
