#include "gui/pages/board/oc_preset.h"

#include "engine/forms/changes_pending.h"
#include "gui/pages/board/board_access.h"

namespace {

constexpr UINT8 UNSET = 0xFF;
UINT8 RememberedPreset = UNSET;
UINT8 RememberedA = UNSET;
UINT8 RememberedB = UNSET;

// The preset byte of the cached "Setup"; null when it is missing or too
// short for it.
UINT8 *PresetByte() {
  VOID *setup = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(FindBoardCachedVariable(u"Setup", &BOARD_SETUP_GUID, &setup, &size)) || setup == nullptr ||
      size <= OC_PRESET_SETUP_OFFSET)
    return nullptr;
  return static_cast<UINT8 *>(setup) + OC_PRESET_SETUP_OFFSET;
}

// The cached varstore; null when it is missing or too short for its bytes.
UINT8 *OcSettings() {
  VOID *store = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(FindBoardCachedVariable(OC_SETTINGS_NAME, &OC_SETTINGS_GUID, &store, &size)) || store == nullptr ||
      size <= OC_BYTE_A || size <= OC_BYTE_B)
    return nullptr;
  return static_cast<UINT8 *>(store);
}

}  // namespace

EFI_STATUS GetOcPreset(UINT8 *Value, UINT8 *Count) {
  if (BoardSetupServices() == nullptr) return EFI_NOT_FOUND;
  VOID *setup = nullptr;
  UINTN size = 0;
  EFI_STATUS status = FindBoardCachedVariable(u"Setup", &BOARD_SETUP_GUID, &setup, &size);
  if (EFI_ERROR(status)) return status;
  if (setup == nullptr || size <= OC_PRESET_SETUP_OFFSET) return EFI_NOT_FOUND;
  if (Value != nullptr) *Value = static_cast<const UINT8 *>(setup)[OC_PRESET_SETUP_OFFSET];
  if (Count != nullptr) *Count = OC_PRESET_COUNT;
  return EFI_SUCCESS;
}

VOID SetOcPreset(UINT8 Value) {
  if (BoardSetupServices() == nullptr) return;
  UINT8 *preset = PresetByte();
  if (preset == nullptr || *preset == Value) return;
  *preset = Value;
  ApplyOcPreset();
  ChangesPending = 1;
}

VOID ApplyOcPreset() {
  if (KnownSetupServices() == nullptr) return;
  UINT8 *preset = PresetByte();
  UINT8 *store = OcSettings();
  if (preset == nullptr || store == nullptr) return;
  static constexpr UINT8 BYTE_A[3] = {1, 0, 0};
  static constexpr UINT8 BYTE_B[3] = {0, 0, 1};
  if (*preset >= 3) return;  // manual (or a value of no preset): the bytes stay
  store[OC_BYTE_A] = BYTE_A[*preset];
  store[OC_BYTE_B] = BYTE_B[*preset];
  RememberedA = store[OC_BYTE_A];
  RememberedB = store[OC_BYTE_B];
}

VOID RememberOcPresetState() {
  if (KnownSetupServices() == nullptr) return;
  UINT8 *preset = PresetByte();
  UINT8 *store = OcSettings();
  if (preset == nullptr || store == nullptr) return;
  RememberedPreset = *preset;
  RememberedA = store[OC_BYTE_A];
  RememberedB = store[OC_BYTE_B];
}

VOID SyncOcPresetToManual() {
  if (KnownSetupServices() == nullptr) return;
  UINT8 *preset = PresetByte();
  UINT8 *store = OcSettings();
  if (preset == nullptr || store == nullptr) return;
  if (RememberedA == UNSET || RememberedB == UNSET) {
    RememberedA = store[OC_BYTE_A];
    RememberedB = store[OC_BYTE_B];
  }
  if (store[OC_BYTE_A] != RememberedA || store[OC_BYTE_B] != RememberedB) {
    *preset = OC_PRESET_MANUAL;
    RememberedPreset = OC_PRESET_MANUAL;
  }
}

VOID ForgetOcPresetState() { RememberedPreset = RememberedA = RememberedB = UNSET; }
