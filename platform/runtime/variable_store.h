// The variable store behind GetVariable, SetVariable, GetNextVariableName and
// QueryVariableInfo, with the UEFI rules for sizes, attributes, deletion and
// appending, optional persistence of the non-volatile variables to a text file
// (platform/runtime/nvram_file.h), and the faults and call log tests use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/nvram_file.h"
#include "uefi/base.h"
#include "uefi/runtime_services.h"

namespace host {

// Space accounting: every variable costs a fixed header plus its name (with
// the terminator) and its data, as in a flash store.
struct VariableStoreLimits {
  uint64_t non_volatile_size = 256 * 1024;  // bytes for non-volatile variables
  uint64_t volatile_size = 64 * 1024;       // bytes for volatile variables
  uint64_t max_variable_size = 64 * 1024;   // name bytes + data bytes of one variable
};
constexpr uint64_t kVariableHeaderCost = 32;

struct VariableCall {
  enum Op { kGet, kSet } op;
  std::u16string name;       // empty when the caller passed null
  EFI_GUID guid{};           // zero when the caller passed null
  uint32_t attributes = 0;   // Set: as given; Get: as returned (0 when none was)
  uint64_t size = 0;         // Set: DataSize; Get: the caller's buffer size
  uint64_t result_size = 0;  // Get: the size handed back (data size or the size needed)
  EFI_STATUS status = EFI_SUCCESS;
};

class VariableStore {
 public:
  // The services, with UEFI semantics.
  EFI_STATUS GetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *data_size, VOID *data);
  EFI_STATUS GetNextVariableName(UINTN *name_size, CHAR16 *name, EFI_GUID *guid);
  EFI_STATUS SetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN data_size, const VOID *data);
  EFI_STATUS QueryVariableInfo(UINT32 attributes, UINT64 *maximum_storage, UINT64 *remaining_storage,
                               UINT64 *maximum_variable_size);

  // Reading the store from a test.
  const Variable *Find(std::u16string_view name, const EFI_GUID &guid) const;
  std::optional<std::vector<uint8_t>> Data(std::u16string_view name, const EFI_GUID &guid) const;
  const std::vector<Variable> &All() const { return variables_; }

  // Writes a variable as given, bypassing every check (any attributes, any
  // length including 0), e.g. to plant short or corrupt contents. Persisted
  // like any other change when it is non-volatile.
  void SetRaw(std::u16string_view name, const EFI_GUID &guid, uint32_t attributes, std::vector<uint8_t> data);
  bool RemoveRaw(std::u16string_view name, const EFI_GUID &guid);

  // Limits and faults.
  void SetLimits(const VariableStoreLimits &limits) { limits_ = limits; }
  const VariableStoreLimits &Limits() const { return limits_; }
  // A full store: QueryVariableInfo reports no space left and every
  // SetVariable that writes data fails with EFI_OUT_OF_RESOURCES (deletion
  // still works).
  void SetFull(bool full) { full_ = full; }
  // An attribute rule that firmwares' variable services differ on:
  // non-volatile without boot-service access is refused with
  // EFI_INVALID_PARAMETER, for a deletion too (by default it has no access
  // attributes and deletes).
  void RefuseNonVolatileWithoutBootAccess(bool refuse) { nv_needs_bs_ = refuse; }
  // SetVariable of `name` (of any GUID unless one is given) fails with
  // `status` and changes nothing; `times` < 0 means every time.
  void FailSetVariable(std::u16string_view name, EFI_STATUS status, std::optional<EFI_GUID> guid = std::nullopt,
                       int times = -1);
  void ClearFaults() { set_faults_.clear(); }

  // Every GetVariable and SetVariable call, in order.
  const std::vector<VariableCall> &Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // Persistence. Loads the file (a missing file is an empty store) and from
  // then on rewrites it after every change of a non-volatile variable (a
  // change fails when the file is read-only or cannot be written). A
  // corrupt file leaves the store empty, is reported with its line, and is
  // never overwritten: FileCorrupt() stays true and changes stay in memory.
  // With `load` false the file's contents are not read: the store starts
  // without non-volatile variables and the next change replaces the file.
  NvramLoadResult AttachFile(const std::string &path, bool load = true);
  bool FileCorrupt() const { return !load_result_.ok; }
  // After a corrupt file: renames it beside itself (FILE.corrupt, or
  // FILE.corrupt-N when that exists; the name in *kept) and writes the store
  // as a sound file, which from then on follows every change. False, with
  // the store still in memory only, when either step failed.
  bool SetAsideCorruptFile(std::string *kept);
  const NvramLoadResult &LoadResult() const { return load_result_; }
  const std::string &FilePath() const { return path_; }

  uint64_t UsedBytes(bool non_volatile) const;

 private:
  struct SetFault {
    std::u16string name;
    std::optional<EFI_GUID> guid;
    EFI_STATUS status;
    int times;
  };

  Variable *FindMutable(std::u16string_view name, const EFI_GUID &guid);
  EFI_STATUS DoGet(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *data_size, VOID *data);
  EFI_STATUS DoSet(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN data_size, const VOID *data);
  // Writes the file; false when that failed.
  bool Persist();
  bool Persisting() const { return !path_.empty() && load_result_.ok; }

  std::vector<Variable> variables_;
  VariableStoreLimits limits_;
  bool full_ = false;
  bool nv_needs_bs_ = false;
  std::vector<SetFault> set_faults_;
  std::vector<VariableCall> calls_;
  std::string path_;
  NvramLoadResult load_result_;
};

// The store cost of one variable.
uint64_t VariableCost(size_t name_chars, size_t data_size);

}  // namespace host
