#ifndef FWLIBC_SETJMP_H
#define FWLIBC_SETJMP_H
#include "_fwlibc.h"
FWLIBC_BEGIN
/* The registers the x64 calling convention keeps across calls: RBX, RBP,
   RDI, RSI, R12-R15, RSP, the return address, MXCSR and the x87 control
   word, XMM6-XMM15. */
typedef unsigned long long jmp_buf[32];
__attribute__((returns_twice)) int FwLibcSetJmp(jmp_buf);
FWLIBC_NORETURN void longjmp(jmp_buf, int);
#define setjmp(env) FwLibcSetJmp(env)
FWLIBC_END
#endif
