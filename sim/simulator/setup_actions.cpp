/*
 * Runs one setup action at a time, each inside a scope object that first makes the page model and
 * the caches ready; a failed preparation is returned before the action touches anything.
 */
#include "sim/simulator/setup_actions.h"

#include "engine/forms/defaults.h"
#include "engine/forms/page_model.h"
#include "engine/forms/save_changes.h"
#include "engine/store/variable_cache.h"

namespace boardsim {

namespace {

// Setup as a stay prepares it, for the time of one action.
class SetupScope {
 public:
  // Each step runs only if the ones before it succeeded, and the order matters: the variable cache
  // is built from the standard defaults.
  SetupScope() {
    if (!PageModelExists()) {
      status_ = BuildPageModel();
      built_ = true;
    }
    if (!EFI_ERROR(status_) && gStdDefaultsCache == nullptr) status_ = PrepareDefaults();
    if (!EFI_ERROR(status_) && gVariableCache == nullptr) status_ = BuildVariableCache(&gVariableCache, gStdDefaultsCache);
  }
  ~SetupScope() {
    // A page model that already existed belongs to someone else and stays; one built here is
    // reset, even after a failed build.
    if (built_) ResetPageModel();
  }
  SetupScope(const SetupScope &) = delete;
  SetupScope &operator=(const SetupScope &) = delete;
  EFI_STATUS Status() const { return status_; }

 private:
  EFI_STATUS status_ = EFI_SUCCESS;
  bool built_ = false;
};

}  // namespace

EFI_STATUS SetupWrite(uint32_t variable, uint16_t offset, const std::vector<uint8_t> &bytes) {
  SetupScope scope;
  if (EFI_ERROR(scope.Status())) return scope.Status();
  return WriteCachedValue(variable, offset, bytes.size(), bytes.data());
}

EFI_STATUS SetupLoadDefaults(bool manufacturing) {
  SetupScope scope;
  if (EFI_ERROR(scope.Status())) return scope.Status();
  LoadDefaults(manufacturing ? gMfgDefaultsCache : gStdDefaultsCache, nullptr);
  return EFI_SUCCESS;
}

EFI_STATUS SetupSave() {
  SetupScope scope;
  if (EFI_ERROR(scope.Status())) return scope.Status();
  return SaveChangesQuiet();
}

}  // namespace boardsim
