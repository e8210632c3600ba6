// OVMF's variable store file (the flash image QEMU keeps as the machine's
// NVRAM): a firmware volume whose data is one variable store of
// authenticated variable records. The reader gives the live variables, so a
// test can see what the firmware kept after a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uefi/base.h"

namespace ovmfvars {

struct Variable {
  std::u16string name;
  EFI_GUID guid{};
  uint32_t attributes = 0;
  std::vector<uint8_t> data;
};

struct ParseResult {
  std::vector<Variable> variables;  // the live ones, in store order
  std::string error;                // empty when the file was read
};

// Reads a variables file. A malformed volume or store header, or a record
// that does not fit the store, is an error; the records before it are kept.
ParseResult ParseVarsFile(const std::vector<uint8_t> &file);

// The live variable NAME of GUID, if any.
std::optional<Variable> FindVariable(const ParseResult &parsed, const std::u16string &name, const EFI_GUID &guid);

// A variables file of StoreSize bytes of store holding Variables (all
// added), as the firmware lays it out: for tests and fuzzing seeds.
std::vector<uint8_t> BuildVarsFile(const std::vector<Variable> &variables, uint32_t store_size = 0x10000);

// "8BE4DF61-93CA-11D2-AA0D-00E098032B8C" in registry form.
std::optional<EFI_GUID> ParseGuid(const std::string &text);

}  // namespace ovmfvars
