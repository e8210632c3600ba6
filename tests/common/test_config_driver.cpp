/*
 * Plays the driver side of HII Config Access for tests, answering from varstores held in memory.
 * The protocol's function pointers lead through binding_ to the member functions of the same
 * names. ExtractConfig and RouteConfig handle pointers, hooks and forced statuses, and leave the
 * text to Extract and Route, which find the varstore by the header's GUID, name and device path.
 * Callback follows the script for its question and action. Finished calls are appended to calls_
 * for the test to inspect.
 */
#include "tests/common/test_config_driver.h"

#include <cstring>

#include "platform/hii/config_string.h"
#include "platform/hii/hii_pool.h"

namespace host {
namespace {

// The bytes of the value union that a value of each type uses.
size_t ValueSize(UINT8 type, size_t buffer_size) {
  switch (type) {
    case EFI_IFR_TYPE_NUM_SIZE_8: return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16: return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32: return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64: return 8;
    case EFI_IFR_TYPE_BOOLEAN: return sizeof(BOOLEAN);
    case EFI_IFR_TYPE_TIME: return sizeof(EFI_HII_TIME);
    case EFI_IFR_TYPE_DATE: return sizeof(EFI_HII_DATE);
    case EFI_IFR_TYPE_STRING:
    case EFI_IFR_TYPE_ACTION: return sizeof(EFI_STRING_ID);
    case EFI_IFR_TYPE_BUFFER: return buffer_size;  // as long as the question's storage
    case EFI_IFR_TYPE_REF: return sizeof(EFI_HII_REF);
    // A type not listed here records no bytes, so the call's value stays empty.
    default: return 0;
  }
}

// Keeps empty pieces: "a&&b" gives "a", "" and "b", "a&" gives "a" and "", and an empty text gives
// one empty piece. The callers count characters from the pieces, so none may be dropped. The
// pieces are views into s and must not outlive its text.
std::vector<std::u16string_view> SplitAmp(std::u16string_view s) {
  std::vector<std::u16string_view> out;
  size_t p = 0;
  while (p <= s.size()) {
    size_t q = s.find(u'&', p);
    if (q == std::u16string_view::npos) q = s.size();
    out.push_back(s.substr(p, q - p));
    p = q + 1;
  }
  return out;
}

}  // namespace

// The protocol is the first member of Binding, so the This pointer a caller passes is also the
// address of the Binding, from which self is read. Moving protocol from the front would break the
// casts below.
TestConfigDriver::TestConfigDriver(EFI_BOOT_SERVICES *bs, std::vector<uint8_t> path) : bs_(bs), path_(std::move(path)) {
  binding_.self = this;
  binding_.protocol.ExtractConfig = [](const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *request, EFI_STRING *progress,
                                       EFI_STRING *results) EFIAPI -> EFI_STATUS {
    return reinterpret_cast<const Binding *>(This)->self->ExtractConfig(request, progress, results);
  };
  binding_.protocol.RouteConfig = [](const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *configuration, EFI_STRING *progress) EFIAPI -> EFI_STATUS {
    return reinterpret_cast<const Binding *>(This)->self->RouteConfig(configuration, progress);
  };
  binding_.protocol.Callback = [](const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, UINT8 type,
                                  EFI_IFR_TYPE_VALUE *value, EFI_BROWSER_ACTION_REQUEST *request) EFIAPI -> EFI_STATUS {
    return reinterpret_cast<const Binding *>(This)->self->Callback(action, question, type, value, request);
  };
}

// The handle database is given pointers into this object, namely path_ and binding_, so the driver
// must live as long as the handle is in use. handle_ is set just on success.
EFI_STATUS TestConfigDriver::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs_ == nullptr) bs_ = bs;
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS s = bs->InstallMultipleProtocolInterfaces(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, path_.data(), &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID,
                                                       Protocol(), nullptr);
  if (!EFI_ERROR(s)) handle_ = *handle;
  return s;
}

TestConfigDriver::Varstore &TestConfigDriver::AddBufferVarstore(const EFI_GUID &guid, std::u16string name, size_t size) {
  Varstore v;
  v.guid = guid;
  v.name = std::move(name);
  v.buffer.assign(size, 0);
  varstores_.push_back(std::move(v));
  // The reference stays valid when more varstores are added, because push_back on a deque does not
  // move its elements; a test may keep it and change the buffer directly.
  return varstores_.back();
}

TestConfigDriver::Varstore &TestConfigDriver::AddNameValueVarstore(const EFI_GUID &guid, std::u16string name) {
  Varstore v;
  v.guid = guid;
  v.name = std::move(name);
  v.name_value = true;
  varstores_.push_back(std::move(v));
  return varstores_.back();
}

TestConfigDriver::Varstore *TestConfigDriver::FindVarstore(const EFI_GUID &guid, const std::u16string &name) {
  // With two varstores of the same GUID and name, the one added first is found.
  for (auto &v : varstores_)
    if (GuidEquals(v.guid, guid) && v.name == name) return &v;
  return nullptr;
}

std::u16string TestConfigDriver::HeaderOf(const Varstore &v) const { return cfg::FormatHeader(v.guid, v.name, path_.data(), path_.size()); }

void TestConfigDriver::ScriptCallback(EFI_QUESTION_ID question, EFI_BROWSER_ACTION action, Script script) {
  scripts_[{question, action}] = std::move(script);
}

std::u16string TestConfigDriver::Everything(const Varstore &v) const {
  std::u16string s = HeaderOf(v);
  if (v.name_value) {
    // The map is sorted, so the pairs come out in the order of their names, not in the order they
    // were added.
    for (const auto &[name, value] : v.values) s += u"&" + name + u"=" + value;
  } else {
    // The whole buffer as one block.
    s += u"&OFFSET=0&WIDTH=" + cfg::HexNumber(v.buffer.size()) + u"&VALUE=" + cfg::EncodeValue(v.buffer.data(), v.buffer.size());
  }
  return s;
}

// Leaves in *progress the offset where reading stopped. For names the offset is that of the '&'
// before the failing one: with the header ending at 20 and the request going on "&a&bc", an
// unknown "bc" gives 20 + 1 + 1 = 22.
EFI_STATUS TestConfigDriver::Extract(std::u16string_view request, std::u16string *out, size_t *progress) {
  *progress = 0;
  cfg::Header h;
  size_t body;
  if (!cfg::ParseHeader(request, 0, &h, &body)) return EFI_INVALID_PARAMETER;
  Varstore *v = FindVarstore(h.guid, h.name);
  if (v == nullptr || h.path != path_) return EFI_NOT_FOUND;
  if (body == request.size()) {  // a header alone asks for everything
    *out = Everything(*v);
    *progress = request.size();
    return EFI_SUCCESS;
  }
  if (!v->name_value) return cfg::RequestToConfig(request, v->buffer.data(), v->buffer.size(), out, progress);
  std::u16string s(request.substr(0, body));
  size_t at = body;
  auto parts = SplitAmp(request.substr(body + 1));
  for (auto name : parts) {
    *progress = at;
    auto it = v->values.find(std::u16string(name));
    if (it == v->values.end()) return EFI_NOT_FOUND;
    s += u"&" + it->first + u"=" + it->second;
    at += 1 + name.size();
  }
  *out = std::move(s);
  *progress = request.size();
  return EFI_SUCCESS;
}

EFI_STATUS TestConfigDriver::ExtractConfig(const CHAR16 *request, EFI_STRING *progress, EFI_STRING *results) {
  Call call{CallKind::Extract};
  if (request != nullptr) call.text = std::u16string(request);
  if (progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *progress = const_cast<CHAR16 *>(request);
  *results = nullptr;
  // The hook runs before the answer is made, so changes it makes to the varstores show in the
  // result.
  if (extract_hook) extract_hook(call);
  std::u16string out;
  size_t at = 0;
  // A forced success status skips the varstores and returns an empty string as the result.
  if (extract_status) {
    call.status = *extract_status;
  } else if (request == nullptr) {
    // A null request asks for all varstores, joined with '&' in the order they were added.
    for (const auto &v : varstores_) {
      if (!out.empty()) out += u'&';
      out += Everything(v);
    }
    call.status = EFI_SUCCESS;
  } else {
    call.status = Extract(request, &out, &at);
    *progress = const_cast<CHAR16 *>(request) + at;
  }
  if (!EFI_ERROR(call.status)) {
    *results = PoolString(bs_, out);
    if (*results == nullptr) call.status = EFI_OUT_OF_RESOURCES;
  }
  // Recorded at the end, so a call made from within the hook comes before the outer one in calls_.
  calls_.push_back(call);
  return call.status;
}

// Changes a varstore entirely or not at all: blocks and pairs are written after the whole text has
// parsed. With the header ending at 20 and "&a=1&=2" after it, the missing name stops at 20 + 1 +
// 3 = 24, and "a" keeps its old value.
EFI_STATUS TestConfigDriver::Route(std::u16string_view config, size_t *progress) {
  *progress = 0;
  cfg::Header h;
  size_t body;
  if (!cfg::ParseHeader(config, 0, &h, &body)) return EFI_INVALID_PARAMETER;
  Varstore *v = FindVarstore(h.guid, h.name);
  if (v == nullptr || h.path != path_) return EFI_NOT_FOUND;
  if (!v->name_value) {
    std::vector<cfg::Block> blocks;
    uint64_t needed;
    EFI_STATUS s = cfg::ParseResponse(config, v->buffer.size(), &blocks, &needed, progress);
    if (EFI_ERROR(s)) return s;
    for (const auto &b : blocks) cfg::WriteBlock(b, v->buffer.data() + b.offset);
    return EFI_SUCCESS;
  }
  // Name/value pairs: "&name=digits", a trailing '&' allowed.
  std::map<std::u16string, std::u16string> updates;
  size_t at = body;
  // When the header is the whole text there is no '&' to step over, and substr beyond the end
  // would throw; the single empty piece then changes nothing.
  for (auto pair : SplitAmp(config.substr(body + (body < config.size() ? 1 : 0)))) {
    *progress = at;
    if (pair.empty()) {
      at += 1;
      continue;
    }
    size_t eq = pair.find(u'=');
    if (eq == std::u16string_view::npos || eq == 0) return EFI_INVALID_PARAMETER;
    // The split is at the first '=', so a later one belongs to the value. A name given twice keeps
    // its last value.
    updates[std::u16string(pair.substr(0, eq))] = std::u16string(pair.substr(eq + 1));
    at += 1 + pair.size();
  }
  // A name the varstore does not have yet is added.
  for (auto &[name, value] : updates) v->values[name] = value;
  *progress = config.size();
  return EFI_SUCCESS;
}

EFI_STATUS TestConfigDriver::RouteConfig(const CHAR16 *configuration, EFI_STRING *progress) {
  Call call{CallKind::Route};
  if (configuration != nullptr) call.text = std::u16string(configuration);
  if (progress == nullptr || configuration == nullptr) {
    // A call with a null argument is recorded as well, without running the hook.
    call.status = EFI_INVALID_PARAMETER;
  } else {
    *progress = const_cast<CHAR16 *>(configuration);
    if (route_hook) route_hook(call);
    if (route_status) {
      call.status = *route_status;
    } else {
      size_t at = 0;
      call.status = Route(configuration, &at);
      *progress = const_cast<CHAR16 *>(configuration) + at;
    }
  }
  calls_.push_back(call);
  return call.status;
}

// The value is recorded before the hook runs and before the script's new value is written, so
// Calls() shows what the caller passed in. The hook already sees the scripted status.
EFI_STATUS TestConfigDriver::Callback(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, UINT8 type, EFI_IFR_TYPE_VALUE *value,
                                      EFI_BROWSER_ACTION_REQUEST *request) {
  auto it = scripts_.find({question, action});
  const Script &script = it != scripts_.end() ? it->second : default_callback;
  Call call{CallKind::Callback};
  call.action = action;
  call.question = question;
  call.type = type;
  call.action_request_given = request != nullptr;
  if (value != nullptr) {
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(value);
    call.value.assign(raw, raw + ValueSize(type, script.buffer_size));
  }
  call.status = script.status;
  if (script.hook) script.hook(call);
  // The whole of new_value is copied whatever the type says, so a script must not hold more bytes
  // than the caller's value has room for.
  if (script.new_value && value != nullptr) memcpy(value, script.new_value->data(), script.new_value->size());
  // The action request is stored even when the scripted status is an error.
  if (request != nullptr) *request = script.request;
  calls_.push_back(call);
  return call.status;
}

}  // namespace host
