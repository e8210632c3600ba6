// The performance preset of the KIV page: byte 441 of "Setup" (0, 1 and 2
// presets, 3 manual) and the two bytes of the overclocking varstore that a
// preset stands for. Everything is read and written in the setup engine's
// working cache, so it reaches NVRAM only when the user saves.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID OC_SETTINGS_GUID = {0xc05fba7d, 0x7a92, 0x49e0, {0xbc, 0xee, 0x23, 0x3b, 0x14, 0xdc, 0xa8, 0x03}};
#define OC_SETTINGS_NAME u"VARSTORE_OCMR_SETTINGS_NAME"
constexpr UINTN OC_PRESET_SETUP_OFFSET = 441;
constexpr UINT8 OC_PRESET_MANUAL = 3;
constexpr UINT8 OC_PRESET_COUNT = 4;
constexpr UINTN OC_BYTE_A = 13;  // follows the preset: 1, 0, 0 for presets 0, 1, 2
constexpr UINTN OC_BYTE_B = 8;   // 0, 0, 1

// Value = byte 441, Count = 4; a failure to reach "Setup" is returned and
// leaves the outputs as they are.
EFI_STATUS GetOcPreset(UINT8 *Value, UINT8 *Count);
// A new preset: byte 441, the varstore's bytes and a pending change (the
// system resets when setup ends). Nothing for the preset already set.
VOID SetOcPreset(UINT8 Value);
VOID ApplyOcPreset();
VOID RememberOcPresetState();
// The preset becomes manual when the varstore's bytes no longer are what
// the preset left.
VOID SyncOcPresetToManual();
// Forgets the remembered state (tests; the driver keeps it for its life).
VOID ForgetOcPresetState();
