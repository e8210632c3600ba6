// The UCS-2 text formatter.
//
// FormatText writes UCS-2 text into a caller's buffer under a size limit in
// characters that includes the terminating null; a size of 0 sets no limit
// (the caller guarantees the room). The text is cut where the room runs out
// and always ends with a null. The result is the number of characters written
// before the null, or all bits set (-1) when the buffer or the format is null.
//
// A conversion is '%', an optional '0' (zero fill instead of blanks), an
// optional width (decimal digits, or '*' to take it from the next argument as
// an int), an optional 'l' (64-bit argument) and the conversion character:
//   %s  const CHAR16 *        UCS-2 text
//   %S  const CHAR8 *         8-bit text, one character per byte (%a the same)
//   %c  int                   one UCS-2 character (the low 16 bits)
//   %g  const EFI_GUID *      registry form in lower case; %G in upper case
//   %r  EFI_STATUS            the status name, or "Status Code(XX)" with the
//                             low 32 bits in upper-case hexadecimal
//   %d %i  INT32 (INT64 with 'l')   signed decimal
//   %x  UINT32 (UINT64 with 'l')    hexadecimal a-f; %X with A-F
//   %p  UINT64 or pointer           hexadecimal A-F (always 64-bit)
//   %%  a percent sign
// A null %s, %S, %a, %g or %G argument prints "(null)". Width and fill apply
// to d, i, x, X and p only, and the fill comes before a sign: %05d of -42 is
// "00-42". Any other conversion character (including u) is written as itself
// and consumes no argument. Arguments are read with the type their conversion
// names, so pass 32-bit values to %d/%x and 64-bit values to %ld/%lx/%r.
//
// These are ordinary C++ variadic functions, not EFIAPI: driver code calls them
// directly and no protocol member carries them.
#pragma once

#include <stdarg.h>

#include "uefi/base.h"

UINTN FormatText(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, ...);
UINTN FormatTextUnsized(CHAR16 *Buffer, const CHAR16 *Format, ...);
UINTN FormatTextV(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, va_list Arguments);

// The ASCII name of a status ("EFI_NOT_FOUND"), or null when it has none.
const CHAR8 *StatusCodeName(EFI_STATUS Status);

// Writes the digits of Value least significant first (0-9, then a-z), then a
// '-' for a negative base-10 value, then a null. Base is 16 or else 10. A
// negative value in base 16 is taken as an unsigned 64-bit number when Is64 is
// set, else as its low 32 bits. Buffer needs room for 22 bytes. Returns the
// address of the last digit or sign.
CHAR8 *UintToReversedDigits(INT64 Value, CHAR8 *Buffer, UINTN Base, BOOLEAN Is64);

// Reads a field width at Position: blanks and tabs are skipped, an optional '-'
// makes it negative, an optional '+' is skipped, then decimal digits. Values
// beyond the 32-bit range saturate. *End (may be null) receives the position
// of the first character after the number.
INT32 ParseFieldWidth(const CHAR16 *Position, const CHAR16 **End);
