#include "platform/devices/platform_protocols/platform_protocols.h"

#include <stdexcept>


namespace host {
namespace {

PlatformSetupRequest *gRequest = nullptr;
PlatformSetupCheck *gCheck = nullptr;
BootFlowHandoff *gHandoff = nullptr;
BootFlowBitmap *gBitmap = nullptr;
AlternateUi *gAltUi = nullptr;

template <typename T>
void Claim(T *&slot, T *self, const char *what) {
  if (slot != nullptr) throw std::logic_error(std::string("a second ") + what + " was made");
  slot = self;
}

void Log(const std::string &entry) { PlatformProtocolLog().push_back(entry); }

EFI_STATUS InstallOne(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle, const EFI_GUID &guid, void *interface) {
  EFI_GUID g = guid;
  return bs->InstallProtocolInterface(handle, &g, EFI_NATIVE_INTERFACE, interface);
}


}  // namespace

std::vector<std::string> &PlatformProtocolLog() {
  static std::vector<std::string> log;
  return log;
}

PlatformSetupRequest::PlatformSetupRequest() {
  Claim(gRequest, this, "setup request protocol");
  proto_.Query = Query;
  proto_.Refresh = Refresh;
}
PlatformSetupRequest::~PlatformSetupRequest() { gRequest = nullptr; }
EFI_STATUS PlatformSetupRequest::Install(EFI_BOOT_SERVICES *bs) {
  proto_.Request = refresh_request;
  proto_.SecondRequest = refresh_second_request;
  return InstallOne(bs, &handle_, PLATFORM_SETUP_REQUEST_PROTOCOL_GUID, &proto_);
}
VOID EFIAPI PlatformSetupRequest::Refresh() {
  Log("request.refresh");
  gRequest->proto_.Request = gRequest->refresh_request;
  gRequest->proto_.SecondRequest = gRequest->refresh_second_request;
}
EFI_STATUS EFIAPI PlatformSetupRequest::Query(UINT8 *Answer) {
  Log("request.query");
  if (Answer != nullptr) *Answer = gRequest->query_answer;
  return gRequest->query_status;
}

PlatformSetupCheck::PlatformSetupCheck() {
  Claim(gCheck, this, "setup check protocol");
  proto_.Check = Check;
}
PlatformSetupCheck::~PlatformSetupCheck() { gCheck = nullptr; }
EFI_STATUS PlatformSetupCheck::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, PLATFORM_SETUP_CHECK_PROTOCOL_GUID, &proto_); }
EFI_STATUS EFIAPI PlatformSetupCheck::Check(PLATFORM_SETUP_REQUEST_PROTOCOL *Request) {
  Log("check");
  return gCheck->status;
}

BootFlowHandoff::BootFlowHandoff() {
  Claim(gHandoff, this, "boot-flow hand-over protocol");
  proto_.HandOff = HandOff;
}
BootFlowHandoff::~BootFlowHandoff() { gHandoff = nullptr; }
EFI_STATUS BootFlowHandoff::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, BOOT_FLOW_HANDOFF_PROTOCOL_GUID, &proto_); }
EFI_STATUS EFIAPI BootFlowHandoff::HandOff() {
  Log("handoff");
  return gHandoff->status;
}

BootFlowBitmap::BootFlowBitmap() {
  Claim(gBitmap, this, "boot-flow bitmap protocol");
  proto_.Done = Done;
  proto_.GetBitmap = GetBitmap;
}
BootFlowBitmap::~BootFlowBitmap() { gBitmap = nullptr; }
EFI_STATUS BootFlowBitmap::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, BOOT_FLOW_BITMAP_PROTOCOL_GUID, &proto_); }
EFI_STATUS EFIAPI BootFlowBitmap::Done() {
  Log("bitmap.done");
  return gBitmap->done_status;
}
EFI_STATUS EFIAPI BootFlowBitmap::GetBitmap(UINTN *X, UINTN *Y, VOID **Image) {
  Log("bitmap.get");
  if (X != nullptr) *X = gBitmap->x;
  if (Y != nullptr) *Y = gBitmap->y;
  if (Image != nullptr) *Image = gBitmap->image.empty() ? nullptr : gBitmap->image.data();
  return gBitmap->get_status;
}

AlternateUi::AlternateUi() {
  Claim(gAltUi, this, "alternate UI");
  proto_.AltShowMessageBox = [](CHAR16 *, CHAR16 *, UINT8, UINT8 *) EFIAPI -> EFI_STATUS {
    Log("altui.messagebox");
    return gAltUi->status;
  };
  proto_.AltStartProgressBar = [](UINT64, UINT64, UINT64, UINT64, UINT64) EFIAPI -> EFI_STATUS {
    Log("altui.startprogress");
    return gAltUi->status;
  };
  proto_.AltStepProgressBar = []() EFIAPI -> EFI_STATUS {
    Log("altui.stepprogress");
    return gAltUi->status;
  };
  proto_.AltGetPostStatus = []() EFIAPI -> UINT32 {
    Log("altui.poststatus");
    return gAltUi->post_status;
  };
  proto_.AltShowInfoBox = [](CHAR16 *, CHAR16 *, UINTN, EFI_EVENT *) EFIAPI -> EFI_STATUS {
    Log("altui.infobox");
    return gAltUi->status;
  };
  proto_.AltShowPopupMenu = [](EFI_HII_HANDLE, UINT16, UINT16, POST_MENU_ITEM *, UINT16, UINT16 *) EFIAPI -> EFI_STATUS {
    Log("altui.popup");
    return gAltUi->status;
  };
  proto_.AltShowMessageBoxEx = [](CHAR16 *, CHAR16 *, CHAR16 *, UINT32, UINT8, UINT16 *, UINT16, POST_BOX_KEY *, UINT16, UINT8 *,
                                  POST_BOX_KEY *) EFIAPI -> EFI_STATUS {
    Log("altui.messageboxex");
    return gAltUi->status;
  };
  proto_.AltRunProgressBox = [](UINT8, CHAR16 *, CHAR16 *, CHAR16 *, UINTN, VOID **, POST_BOX_KEY *) EFIAPI -> EFI_STATUS {
    Log("altui.progressbox");
    return gAltUi->status;
  };
  proto_.AltShowCallbackMenu = [](EFI_HII_HANDLE, UINT16, POST_ENTRY_ITEM *, UINT16, POST_ENTRY_FILTER) EFIAPI -> EFI_STATUS {
    Log("altui.callbackmenu");
    return gAltUi->status;
  };
  proto_.AltInitialize = [](EFI_HANDLE, EFI_SYSTEM_TABLE *) EFIAPI -> EFI_STATUS {
    Log("altui.initialize");
    return EFI_SUCCESS;
  };
  proto_.AltCheckPassword = [](UINT8, UINT32 *, UINTN) EFIAPI -> UINT32 {
    Log("altui.checkpassword");
    return gAltUi->access_level;
  };
  proto_.AltShareEngineData = [](UINT32 Id, UINT8, VOID *, VOID *Output) EFIAPI -> EFI_STATUS {
    gAltUi->shared_ids.push_back(Id);
    if (Id == ALT_UI_DATA_ENGINE_FLAGS) gAltUi->engine_flags = static_cast<uint8_t *>(Output);
    return Id == ALT_UI_DATA_BGRT_TABLE_KEY ? gAltUi->share_status : EFI_SUCCESS;
  };
}
AlternateUi::~AlternateUi() { gAltUi = nullptr; }
EFI_STATUS AlternateUi::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, ALTERNATE_UI_PROTOCOL_GUID, &proto_); }

}  // namespace host
