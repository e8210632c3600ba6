/*
 * Keeps UEFI variables in a vector and, when a file is attached, mirrors the non-volatile ones to
 * it. The public GetVariable and SetVariable wrap DoGet and DoSet and log each call with its
 * outcome, while SetRaw and RemoveRaw change the vector without the service's checks or the log.
 * The order of the vector is the order in which GetNextVariableName walks, so edits keep positions
 * stable. Changes are made in memory first and then written by Persist; DoSet undoes its change
 * when that write fails, whereas the raw methods throw and leave it in place.
 */
#include "platform/runtime/variable_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/runtime/text_codec.h"
#include "uefi/runtime_services.h"

namespace host {

namespace {

constexpr uint32_t kAccessBits = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr uint32_t kAuthBits =
    EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
// Bits outside this mask make SetVariable and QueryVariableInfo return EFI_INVALID_PARAMETER.
constexpr uint32_t kKnownBits = EFI_VARIABLE_NON_VOLATILE | kAccessBits | EFI_VARIABLE_HARDWARE_ERROR_RECORD |
                                kAuthBits | EFI_VARIABLE_APPEND_WRITE;

bool IsNonVolatile(uint32_t attributes) { return (attributes & EFI_VARIABLE_NON_VOLATILE) != 0; }

}  // namespace

// The name is charged with its terminator: four characters and 10 data bytes cost the header plus
// 5 * 2 + 10 = 20 bytes.
uint64_t VariableCost(size_t name_chars, size_t data_size) {
  return kVariableHeaderCost + (name_chars + 1) * sizeof(CHAR16) + data_size;
}

// The pointer returned points into variables_, so adding or removing a variable may leave it
// dangling.
const Variable *VariableStore::Find(std::u16string_view name, const EFI_GUID &guid) const {
  for (const auto &v : variables_)
    if (v.name == name && GuidEquals(v.guid, guid)) return &v;
  return nullptr;
}

Variable *VariableStore::FindMutable(std::u16string_view name, const EFI_GUID &guid) {
  return const_cast<Variable *>(Find(name, guid));
}

// A missing variable gives nullopt, while one that is present without data gives an empty vector.
std::optional<std::vector<uint8_t>> VariableStore::Data(std::u16string_view name, const EFI_GUID &guid) const {
  const Variable *v = Find(name, guid);
  if (v == nullptr) return std::nullopt;
  return v->data;
}

// Volatile and non-volatile variables are summed separately because each kind has its own
// capacity.
uint64_t VariableStore::UsedBytes(bool non_volatile) const {
  uint64_t used = 0;
  for (const auto &v : variables_)
    if (IsNonVolatile(v.attributes) == non_volatile) used += VariableCost(v.name.size(), v.data.size());
  return used;
}

// Without a GUID the fault matches the name under any GUID. A positive `times` is counted down and
// the fault removed at zero; zero or a negative number keeps it in force.
void VariableStore::FailSetVariable(std::u16string_view name, EFI_STATUS status, std::optional<EFI_GUID> guid,
                                    int times) {
  set_faults_.push_back({std::u16string(name), guid, status, times});
}

EFI_STATUS VariableStore::GetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes,
                                      UINTN *data_size, VOID *data) {
  VariableCall call{VariableCall::kGet, FromChar16(name), guid ? *guid : EFI_GUID{}};
  // The size handed in is noted before DoGet runs, since DoGet overwrites *data_size with the size
  // of the variable.
  call.size = data_size ? *data_size : 0;
  UINT32 attrs_out = 0;
  EFI_STATUS s = DoGet(name, guid, &attrs_out, data_size, data);
  // On other failures the caller's attributes stay untouched; a buffer that is too small still
  // reports them along with the needed size.
  if (attributes != nullptr && (s == EFI_SUCCESS || s == EFI_BUFFER_TOO_SMALL)) *attributes = attrs_out;
  call.attributes = (s == EFI_SUCCESS || s == EFI_BUFFER_TOO_SMALL) ? attrs_out : 0;
  call.result_size = data_size ? *data_size : 0;
  call.status = s;
  calls_.push_back(std::move(call));
  return s;
}

EFI_STATUS VariableStore::DoGet(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *data_size,
                                VOID *data) {
  if (name == nullptr || guid == nullptr || data_size == nullptr) return EFI_INVALID_PARAMETER;
  const Variable *v = Find(FromChar16(name), *guid);
  if (v == nullptr) return EFI_NOT_FOUND;
  *attributes = v->attributes;
  // The size is tested before the data pointer, so a caller can ask for the size with a size of 0
  // and a null buffer. The null check after it concerns only a buffer claimed to be large enough.
  if (*data_size < v->data.size()) {
    *data_size = v->data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (data == nullptr && !v->data.empty()) return EFI_INVALID_PARAMETER;
  if (!v->data.empty()) std::memcpy(data, v->data.data(), v->data.size());
  *data_size = v->data.size();
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::GetNextVariableName(UINTN *name_size, CHAR16 *name, EFI_GUID *guid) {
  if (name_size == nullptr || name == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
  // The name handed in must be terminated within the buffer the size gives.
  UINTN max_chars = *name_size / sizeof(CHAR16);
  UINTN len = 0;
  while (len < max_chars && name[len] != 0) ++len;
  // No terminator was found within the buffer. A size below one character also ends here, as
  // max_chars and len are then both 0.
  if (len == max_chars) return EFI_INVALID_PARAMETER;

  size_t next = 0;
  // An empty name starts the walk at the first variable. Otherwise name and GUID must match a
  // stored variable, so deleting the one last reported makes the next step fail with
  // EFI_INVALID_PARAMETER.
  if (len != 0) {
    std::u16string_view current(name, len);
    size_t i = 0;
    while (i < variables_.size() && !(variables_[i].name == current && GuidEquals(variables_[i].guid, *guid))) ++i;
    if (i == variables_.size()) return EFI_INVALID_PARAMETER;
    next = i + 1;
  }
  // A variable without a name (only SetRaw makes one) cannot be named to
  // continue the walk, so the walk never reports it.
  while (next < variables_.size() && variables_[next].name.empty()) ++next;
  if (next >= variables_.size()) return EFI_NOT_FOUND;

  const Variable &v = variables_[next];
  UINTN needed = (v.name.size() + 1) * sizeof(CHAR16);
  // Name and GUID are left alone here, so the caller can enlarge the buffer and repeat the call
  // from the same place. A four-character name needs 10 bytes.
  if (*name_size < needed) {
    *name_size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(name, v.name.data(), v.name.size() * sizeof(CHAR16));
  name[v.name.size()] = 0;
  *guid = v.guid;
  *name_size = needed;
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::SetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN data_size,
                                      const VOID *data) {
  VariableCall call{VariableCall::kSet, FromChar16(name), guid ? *guid : EFI_GUID{}, attributes, data_size};
  // The outcome is stored in the record before the record is moved into the log. The log holds the
  // size of the data, not its bytes.
  call.status = DoSet(name, guid, attributes, data_size, data);
  EFI_STATUS s = call.status;
  calls_.push_back(std::move(call));
  return s;
}

EFI_STATUS VariableStore::DoSet(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN data_size,
                                const VOID *data) {
  if (name == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string key = FromChar16(name);

  // Planned faults come before the remaining checks, so a matching call gets the planned status
  // even if its arguments would be refused below. The first match in the order of registration
  // wins.
  for (auto it = set_faults_.begin(); it != set_faults_.end(); ++it) {
    if (it->name != key || (it->guid && !GuidEquals(*it->guid, *guid))) continue;
    // The status is copied out first because erasing the entry invalidates the iterator.
    EFI_STATUS s = it->status;
    if (it->times > 0 && --it->times == 0) set_faults_.erase(it);
    return s;
  }

  if (key.empty()) return EFI_INVALID_PARAMETER;
  if (data_size != 0 && data == nullptr) return EFI_INVALID_PARAMETER;
  if ((attributes & ~kKnownBits) != 0) return EFI_INVALID_PARAMETER;
  if ((attributes & EFI_VARIABLE_RUNTIME_ACCESS) && !(attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS))
    return EFI_INVALID_PARAMETER;
  if (nv_needs_bs_ && (attributes & EFI_VARIABLE_NON_VOLATILE) && !(attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS))
    return EFI_INVALID_PARAMETER;
  // Authenticated writes need signature checks this store does not make;
  // refusing them keeps a test from passing on an unsigned key update.
  if (attributes & kAuthBits) return EFI_UNSUPPORTED;

  const bool append = (attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  // APPEND_WRITE describes this one write and is not stored; left in, it would make the comparison
  // with the existing attributes fail.
  const uint32_t stored_attrs = attributes & ~EFI_VARIABLE_APPEND_WRITE;
  const bool no_access = (attributes & kAccessBits) == 0;
  Variable *existing = FindMutable(key, *guid);

  // An existing variable keeps its attributes for life here: changing them takes a deletion first.
  // A call without access bits is exempt because it is itself a deletion.
  if (existing != nullptr && !no_access && stored_attrs != existing->attributes) return EFI_INVALID_PARAMETER;

  // Deletion: no access attributes, or no data without APPEND_WRITE.
  if (no_access || (data_size == 0 && !append)) {
    if (existing == nullptr) return EFI_NOT_FOUND;
    // The position is remembered so that a failed write can put the variable back where it was,
    // which keeps the walk order unchanged.
    size_t index = static_cast<size_t>(existing - variables_.data());
    Variable removed = std::move(*existing);
    variables_.erase(variables_.begin() + static_cast<std::ptrdiff_t>(index));
    if (IsNonVolatile(removed.attributes) && !Persist()) {
      variables_.insert(variables_.begin() + static_cast<std::ptrdiff_t>(index), std::move(removed));
      return EFI_DEVICE_ERROR;
    }
    return EFI_SUCCESS;
  }
  // An empty append succeeds without creating a variable that does not exist yet.
  if (append && data_size == 0) return EFI_SUCCESS;

  const auto *bytes = static_cast<const uint8_t *>(data);
  std::vector<uint8_t> value;
  // An append builds the complete new value up front, so the limits below apply to the combined
  // size. Appending to a missing variable starts from nothing.
  if (append && existing != nullptr) value = existing->data;
  value.insert(value.end(), bytes, bytes + data_size);

  // Writing the value already stored returns before the limits and the file are touched, so it
  // succeeds even when the store is full.
  if (existing != nullptr && !append && value == existing->data) return EFI_SUCCESS;
  // This limit counts the name with its terminator and the data, but not the header cost that the
  // capacity check adds.
  if ((key.size() + 1) * sizeof(CHAR16) + value.size() > limits_.max_variable_size) return EFI_INVALID_PARAMETER;
  if (full_) return EFI_OUT_OF_RESOURCES;
  const bool nv = IsNonVolatile(stored_attrs);
  uint64_t used = UsedBytes(nv);
  // The old version is taken out so that the variable is not counted twice. With 100 bytes used,
  // 50 of them by the old version, and a new cost of 60, the total tested is 110. Attributes are
  // known to match by now, so both versions belong to the same capacity.
  if (existing != nullptr) used -= VariableCost(existing->name.size(), existing->data.size());
  uint64_t capacity = nv ? limits_.non_volatile_size : limits_.volatile_size;
  if (used + VariableCost(key.size(), value.size()) > capacity) return EFI_OUT_OF_RESOURCES;

  if (existing != nullptr) {
    // The old data is held until the file is written, so that a failure leaves memory as it was
    // before the call.
    std::vector<uint8_t> old = std::move(existing->data);
    existing->data = std::move(value);
    if (nv && !Persist()) {
      existing->data = std::move(old);
      return EFI_DEVICE_ERROR;
    }
  } else {
    // New variables go to the end, so pop_back is enough to undo the insertion.
    variables_.push_back({key, *guid, stored_attrs, std::move(value)});
    if (nv && !Persist()) {
      variables_.pop_back();
      return EFI_DEVICE_ERROR;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::QueryVariableInfo(UINT32 attributes, UINT64 *maximum_storage, UINT64 *remaining_storage,
                                            UINT64 *maximum_variable_size) {
  if (maximum_storage == nullptr || remaining_storage == nullptr || maximum_variable_size == nullptr)
    return EFI_INVALID_PARAMETER;
  if ((attributes & kAccessBits) == 0 || (attributes & ~kKnownBits) != 0) return EFI_INVALID_PARAMETER;
  if ((attributes & EFI_VARIABLE_RUNTIME_ACCESS) && !(attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS))
    return EFI_INVALID_PARAMETER;
  const bool nv = IsNonVolatile(attributes);
  uint64_t capacity = nv ? limits_.non_volatile_size : limits_.volatile_size;
  // SetRaw ignores the capacities, so the use can exceed them; the remaining size is then given as
  // 0, where a plain unsigned subtraction would wrap to a huge number.
  uint64_t used = UsedBytes(nv);
  *maximum_storage = capacity;
  *remaining_storage = (full_ || used >= capacity) ? 0 : capacity - used;
  *maximum_variable_size = limits_.max_variable_size;
  return EFI_SUCCESS;
}

void VariableStore::SetRaw(std::u16string_view name, const EFI_GUID &guid, uint32_t attributes,
                           std::vector<uint8_t> data) {
  Variable *v = FindMutable(name, guid);
  bool nv_before = v != nullptr && IsNonVolatile(v->attributes);
  if (v != nullptr) {
    v->attributes = attributes;
    v->data = std::move(data);
  } else {
    variables_.push_back({std::u16string(name), guid, attributes, std::move(data)});
  }
  // The earlier attributes matter too: a variable turned from non-volatile to volatile has to
  // disappear from the file.
  if ((nv_before || IsNonVolatile(attributes)) && !Persist())
    throw std::runtime_error("cannot write the variable file " + path_);
}

bool VariableStore::RemoveRaw(std::u16string_view name, const EFI_GUID &guid) {
  Variable *v = FindMutable(name, guid);
  if (v == nullptr) return false;
  // Read before the erase, after which v no longer points to the removed variable.
  bool nv = IsNonVolatile(v->attributes);
  variables_.erase(variables_.begin() + (v - variables_.data()));
  if (nv && !Persist()) throw std::runtime_error("cannot write the variable file " + path_);
  return true;
}

NvramLoadResult VariableStore::AttachFile(const std::string &path, bool load) {
  path_ = path;
  load_result_ = {};
  std::ifstream in;
  if (load) in.open(path, std::ios::binary);
  std::vector<Variable> loaded;
  // A file that cannot be opened, or `load` being false, leaves `loaded` empty, so the
  // non-volatile variables held so far are dropped. Attaching writes nothing itself.
  if (in.is_open() && in) {
    std::ostringstream text;
    text << in.rdbuf();
    load_result_ = ParseNvramFile(text.str(), loaded);
  }
  // The file's variables replace the non-volatile ones; volatile ones stay.
  std::vector<Variable> kept;
  // Volatile variables are moved out before the vector is replaced, and end up behind those of the
  // file in the walk order.
  for (auto &v : variables_)
    if (!IsNonVolatile(v.attributes)) kept.push_back(std::move(v));
  variables_ = std::move(loaded);
  for (auto &v : kept) variables_.push_back(std::move(v));
  return load_result_;
}

bool VariableStore::SetAsideCorruptFile(std::string *kept) {
  if (!FileCorrupt() || path_.empty()) return false;
  std::string aside = path_ + ".corrupt";
  // Names that open for reading are passed over: first ".corrupt", then ".corrupt-2", ".corrupt-3"
  // and so on.
  for (int n = 2; std::ifstream(aside).good(); ++n) aside = path_ + ".corrupt-" + std::to_string(n);
  if (std::rename(path_.c_str(), aside.c_str()) != 0) return false;
  // Reported before the new file is written, because the rename has taken place whether or not
  // that write succeeds.
  if (kept != nullptr) *kept = aside;
  const NvramLoadResult damaged = load_result_;
  load_result_ = {};
  if (Persist()) return true;
  load_result_ = damaged;  // nothing could be written: changes stay in memory
  return false;
}

// True means that the caller may keep its change, which includes the case where no file is being
// kept up to date.
bool VariableStore::Persist() {
  if (!Persisting()) return true;
  // A read-only file is not replaced behind its back (the new file would be
  // writable): the change fails, as when the folder cannot be written.
  struct stat st {};
  // A file that does not exist yet passes, as stat fails for it. The mode bits are tested as well
  // as access() because access() grants the superuser writing whatever the mode says.
  if (::stat(path_.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0)) return false;
  std::vector<Variable> nv;
  for (const auto &v : variables_)
    if (IsNonVolatile(v.attributes)) nv.push_back(v);
  std::string text = FormatNvramFile(nv);
  // The text goes to a second file in the same folder, which then replaces the first by rename, so
  // a failure midway leaves the previous contents intact.
  std::string tmp = path_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Flushing brings out errors such as a full disk while the old file is still in place; without
    // it they could surface only when the stream closes. The enclosing block closes the stream
    // before the rename.
    out.flush();
    if (!out) {
      out.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace host
