#include "platform/hii/foreign_form_browser.h"

#include <cstring>

#include "platform/hii/hii_pool.h"

namespace host {

ForeignFormBrowser::ForeignFormBrowser(EFI_BOOT_SERVICES *bs) : bs_(bs) {
  binding_.self = this;
  binding_.protocol.SendForm = [](const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *handles, UINTN count, EFI_GUID *form_set,
                                  EFI_FORM_ID form_id, const EFI_SCREEN_DESCRIPTOR *screen, EFI_BROWSER_ACTION_REQUEST *request) EFIAPI -> EFI_STATUS {
    return reinterpret_cast<const Binding *>(This)->self->SendForm(handles, count, form_set, form_id, screen, request);
  };
  binding_.protocol.BrowserCallback = [](const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *size, EFI_STRING data, BOOLEAN retrieve,
                                         const EFI_GUID *guid, const CHAR16 *name) EFIAPI -> EFI_STATUS {
    return reinterpret_cast<const Binding *>(This)->self->BrowserCallback(size, data, retrieve, guid, name);
  };
}

EFI_STATUS ForeignFormBrowser::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs_ == nullptr) bs_ = bs;
  EFI_STATUS s = InstallOne(bs, handle, EFI_FORM_BROWSER2_PROTOCOL_GUID, Protocol());
  if (!EFI_ERROR(s)) handle_ = *handle;
  return s;
}

EFI_STATUS ForeignFormBrowser::SendForm(EFI_HII_HANDLE *handles, UINTN count, const EFI_GUID *form_set, EFI_FORM_ID form_id,
                                        const EFI_SCREEN_DESCRIPTOR *screen, EFI_BROWSER_ACTION_REQUEST *request) {
  SendFormCall call;
  if (handles != nullptr) call.handles.assign(handles, handles + count);
  if (form_set != nullptr) call.form_set = *form_set;
  call.form_id = form_id;
  if (screen != nullptr) call.screen = *screen;
  call.action_request_given = request != nullptr;
  send_form_calls_.push_back(std::move(call));
  if (request != nullptr) *request = action_request;
  return send_form_status;
}

EFI_STATUS ForeignFormBrowser::BrowserCallback(UINTN *size, EFI_STRING data, BOOLEAN retrieve, const EFI_GUID *guid, const CHAR16 *name) {
  BrowserCallbackCall call{size != nullptr ? *size : 0, std::nullopt, retrieve != FALSE, std::nullopt, std::nullopt};
  if (guid != nullptr) call.guid = *guid;
  if (name != nullptr) call.name = std::u16string(name);
  if (!retrieve && data != nullptr) call.data = std::u16string(data);
  callback_calls_.push_back(std::move(call));
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(browser_callback_status) || !retrieve) return browser_callback_status;
  UINTN need = (retrieve_results.size() + 1) * sizeof(CHAR16);
  if (*size < need || data == nullptr) {
    *size = need;
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = need;
  memcpy(data, retrieve_results.c_str(), need);
  return EFI_SUCCESS;
}

}  // namespace host
