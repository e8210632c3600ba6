// libFuzzer target: the signature-list walk of the secure-boot key states on
// any bytes: the validation, then the state against a default taken from the
// same bytes (its length from the first byte), as the setup pages examine a
// key variable and its default.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine_globals.h"
#include "platform/platform.h"
#include "post/secure_boot.h"
#include "support/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    gEngineST = p->SystemTable();
    gEngineBS = p->SystemTable()->BootServices;
    return p;
  }();
  (void)platform;
  if (size == 0) return 0;
  // The key and its default in buffers of their own sizes, so a read past
  // either is caught.
  std::vector<uint8_t> key(data + 1, data + size);
  size_t defaultSize = key.empty() ? 0 : (key.size() * data[0]) / 255;
  std::vector<uint8_t> fallback(key.begin(), key.begin() + defaultSize);
  UINTN count = 0;
  EFI_STATUS valid = ValidateSignatureDatabase(key.data(), key.size(), &count);
  if (valid == EFI_SUCCESS && count == 0) __builtin_trap();
  UINT8 state = 0;
  EFI_STATUS status = SecureKeyState(key.empty() ? nullptr : key.data(), key.size(), fallback.empty() ? nullptr : fallback.data(),
                                     fallback.size(), &state);
  if (!key.empty() && status != valid) __builtin_trap();
  if (status == EFI_SUCCESS && state > SECURE_KEY_KNOWN_CERTIFICATE) __builtin_trap();
  return 0;
}
