// Config strings and HII configuration routing: the parts the page model uses.
#pragma once

#include "uefi/base.h"

struct CONTROL_RECORD;

// The GUID opcode inside a CHECKBOX that makes it control type 31.
constexpr EFI_GUID CHECKBOX_GUIDED_TYPE_GUID = {0x7FDE1BF0, 0xD936, 0x4E50, {0xAE, 0xF6, 0x56, 0xA1, 0x6D, 0x46, 0x1C, 0xB6}};

// Control type of a CHECKBOX: 31 when its scope holds the GUID opcode above,
// otherwise 10.
UINT16 GetCheckboxControlType(const CONTROL_RECORD *Control);
