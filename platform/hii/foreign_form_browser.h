// A Form Browser 2 of another driver: the one installed before the setup
// engine's, which the engine removes at its entry. It records its calls and
// answers as a test sets it up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uefi/boot_services.h"
#include "uefi/protocols/form_browser2.h"

namespace host {

class ForeignFormBrowser {
 public:
  struct SendFormCall {
    std::vector<EFI_HII_HANDLE> handles;
    std::optional<EFI_GUID> form_set;
    EFI_FORM_ID form_id;
    std::optional<EFI_SCREEN_DESCRIPTOR> screen;
    bool action_request_given;
  };
  struct BrowserCallbackCall {
    UINTN size;  // *ResultsDataSize on entry
    std::optional<std::u16string> data;  // the data of a set call
    bool retrieve;
    std::optional<EFI_GUID> guid;
    std::optional<std::u16string> name;
  };

  explicit ForeignFormBrowser(EFI_BOOT_SERVICES *bs);
  ForeignFormBrowser(const ForeignFormBrowser &) = delete;
  ForeignFormBrowser &operator=(const ForeignFormBrowser &) = delete;

  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_HANDLE Handle() const { return handle_; }
  EFI_FORM_BROWSER2_PROTOCOL *Protocol() { return &binding_.protocol; }

  // Answers.
  EFI_STATUS send_form_status = EFI_SUCCESS;
  EFI_BROWSER_ACTION_REQUEST action_request = 0;
  EFI_STATUS browser_callback_status = EFI_SUCCESS;
  std::u16string retrieve_results;  // what a retrieve hands back (size protocol in bytes)

  const std::vector<SendFormCall> &SendFormCalls() const { return send_form_calls_; }
  const std::vector<BrowserCallbackCall> &BrowserCallbackCalls() const { return callback_calls_; }

 private:
  struct Binding {
    EFI_FORM_BROWSER2_PROTOCOL protocol;
    ForeignFormBrowser *self;
  };
  EFI_STATUS SendForm(EFI_HII_HANDLE *handles, UINTN count, const EFI_GUID *form_set, EFI_FORM_ID form_id, const EFI_SCREEN_DESCRIPTOR *screen,
                      EFI_BROWSER_ACTION_REQUEST *request);
  EFI_STATUS BrowserCallback(UINTN *size, EFI_STRING data, BOOLEAN retrieve, const EFI_GUID *guid, const CHAR16 *name);

  EFI_BOOT_SERVICES *bs_;
  EFI_HANDLE handle_ = nullptr;
  Binding binding_;
  std::vector<SendFormCall> send_form_calls_;
  std::vector<BrowserCallbackCall> callback_calls_;
};

}  // namespace host
