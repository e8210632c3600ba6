// Passwords and sign-in: the access level of the signed-in user and the
// passwords that are installed.
#pragma once

#include "engine/post_state.h"
#include "uefi/base.h"

constexpr UINT32 PASSWORD_USER_INSTALLED = 0x1;
constexpr UINT32 PASSWORD_ADMINISTRATOR_INSTALLED = 0x2;

// Who signed in: 0 nobody, 1 with the user password, 2 administrator.
extern UINT32 AccessLevel;

// Bit 0 user password installed, bit 1 administrator password installed.
UINT32 GetInstalledPasswords();
