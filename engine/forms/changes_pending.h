// Whether the working cache holds changes that the next save marks in the
// setup-state variable; the defaults and the save set it.
#pragma once

#include "uefi/base.h"

// Set by LoadDefaults, RestoreUserDefaults and SaveChangesAndFlag; a save
// then marks the setup-state variable (varstore id 0xF017).
extern UINT8 ChangesPending;
