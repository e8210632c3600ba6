// Attributes of a load option (Boot####, Driver####).
#pragma once

#include "uefi/base.h"

constexpr UINT32 LOAD_OPTION_ACTIVE = 0x00000001;
constexpr UINT32 LOAD_OPTION_HIDDEN = 0x00000008;
