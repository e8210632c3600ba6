#ifndef FWLIBC_CTYPE_H
#define FWLIBC_CTYPE_H
#include "_fwlibc.h"
FWLIBC_BEGIN
/* The "C" locale. */
int isalnum(int);
int isalpha(int);
int isdigit(int);
int isxdigit(int);
int isspace(int);
int isupper(int);
int islower(int);
int isprint(int);
int ispunct(int);
int iscntrl(int);
int isgraph(int);
int toupper(int);
int tolower(int);
FWLIBC_END
#endif
