// A host driver for tests: a handle with a device path and Config Access.
// It keeps buffer and name/value varstores and answers ExtractConfig and
// RouteConfig from them; its Callback is scripted per question id and action
// (status, a changed value, an action request, a hook for a re-entrant call);
// every call is recorded with its arguments and the value it saw.
#pragma once

#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "uefi/boot_services.h"
#include "uefi/protocols/hii_config_access.h"

namespace host {

class TestConfigDriver {
 public:
  enum class CallKind { Extract, Route, Callback };
  struct Call {
    CallKind kind;
    std::optional<std::u16string> text;  // the request or configuration (none for a null request)
    EFI_BROWSER_ACTION action = 0;
    EFI_QUESTION_ID question = 0;
    UINT8 type = 0;
    std::vector<uint8_t> value;  // the value as the driver saw it on entry
    bool action_request_given = false;
    EFI_STATUS status = EFI_SUCCESS;  // what the driver returned
  };
  struct Script {
    EFI_STATUS status = EFI_SUCCESS;
    std::optional<std::vector<uint8_t>> new_value;  // written over *Value
    EFI_BROWSER_ACTION_REQUEST request = 0;  // stored in *ActionRequest
    size_t buffer_size = 0;  // bytes of a buffer-typed value to record
    std::function<void(const Call &)> hook;  // runs inside the call, before it returns
  };
  struct Varstore {
    EFI_GUID guid{};
    std::u16string name;
    bool name_value = false;
    std::vector<uint8_t> buffer;  // buffer varstores
    std::map<std::u16string, std::u16string> values;  // name/value varstores: name -> value digits
  };

  // path: the driver's device path (end node included).
  TestConfigDriver(EFI_BOOT_SERVICES *bs, std::vector<uint8_t> path);
  TestConfigDriver(const TestConfigDriver &) = delete;
  TestConfigDriver &operator=(const TestConfigDriver &) = delete;

  // Installs the device path and Config Access on *handle (a new handle when null).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_HANDLE Handle() const { return handle_; }
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Protocol() { return &binding_.protocol; }
  const std::vector<uint8_t> &Path() const { return path_; }

  Varstore &AddBufferVarstore(const EFI_GUID &guid, std::u16string name, size_t size);
  Varstore &AddNameValueVarstore(const EFI_GUID &guid, std::u16string name);
  Varstore *FindVarstore(const EFI_GUID &guid, const std::u16string &name);
  // The <ConfigHdr> of a varstore of this driver.
  std::u16string HeaderOf(const Varstore &v) const;

  // Callback scripts: per question and action, else the default.
  void ScriptCallback(EFI_QUESTION_ID question, EFI_BROWSER_ACTION action, Script script);
  Script default_callback{EFI_UNSUPPORTED};
  // Extract and route: a hook, and a status that replaces the answer.
  std::function<void(const Call &)> extract_hook, route_hook;
  std::optional<EFI_STATUS> extract_status, route_status;

  const std::vector<Call> &Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  EFI_STATUS ExtractConfig(const CHAR16 *request, EFI_STRING *progress, EFI_STRING *results);
  EFI_STATUS RouteConfig(const CHAR16 *configuration, EFI_STRING *progress);
  EFI_STATUS Callback(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, UINT8 type, EFI_IFR_TYPE_VALUE *value,
                      EFI_BROWSER_ACTION_REQUEST *request);

 private:
  struct Binding {
    EFI_HII_CONFIG_ACCESS_PROTOCOL protocol;
    TestConfigDriver *self;
  };
  // The whole of a varstore as a <ConfigResp>.
  std::u16string Everything(const Varstore &v) const;
  EFI_STATUS Extract(std::u16string_view request, std::u16string *out, size_t *progress);
  EFI_STATUS Route(std::u16string_view config, size_t *progress);

  EFI_BOOT_SERVICES *bs_;
  std::vector<uint8_t> path_;
  EFI_HANDLE handle_ = nullptr;
  Binding binding_;
  std::deque<Varstore> varstores_;  // stable references
  std::map<std::pair<EFI_QUESTION_ID, EFI_BROWSER_ACTION>, Script> scripts_;
  std::vector<Call> calls_;
};

}  // namespace host
