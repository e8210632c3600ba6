// Passwords and sign-in: the access level of the signed-in user and the
// passwords that are installed.
#pragma once

#include "uefi/base.h"

constexpr UINT32 ACCESS_LEVEL_NONE = 0;
constexpr UINT32 ACCESS_LEVEL_USER = 1;
constexpr UINT32 ACCESS_LEVEL_ADMINISTRATOR = 2;

constexpr UINT32 PASSWORD_USER_INSTALLED = 0x1;
constexpr UINT32 PASSWORD_ADMINISTRATOR_INSTALLED = 0x2;

// Who signed in: 0 nobody, 1 with the user password, 2 administrator.
extern UINT32 AccessLevel;

// Bit 0 user password installed, bit 1 administrator password installed.
UINT32 GetInstalledPasswords();
