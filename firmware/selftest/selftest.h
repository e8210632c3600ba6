// What the self-test's parts share.
#pragma once

#include "uefi/base.h"

// Counts one check; a failed one prints "SELFTEST: FAIL what (detail)".
void SelfTestCheck(bool ok, const CHAR16 *what, UINT64 detail = 0);

// The firmware C library.
void CheckCLibrary();

// The driver's libraries against the host's results.
void CheckLibraries();
