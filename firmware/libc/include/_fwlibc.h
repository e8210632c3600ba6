/* Shared pieces of the firmware C library's headers. The C library serves the
   third-party libraries the driver links (compression, image decoding, fonts,
   compositing, cryptography): memory comes from the driver's pool; anything
   that would touch files, the console or the clock fails cleanly. */
#ifndef FWLIBC_INTERNAL_H
#define FWLIBC_INTERNAL_H

#ifdef __cplusplus
#define FWLIBC_BEGIN extern "C" {
#define FWLIBC_END }
#define FWLIBC_NORETURN [[noreturn]]
#else
#define FWLIBC_NORETURN _Noreturn
#define FWLIBC_BEGIN
#define FWLIBC_END
#endif

#include <stddef.h>

#endif
