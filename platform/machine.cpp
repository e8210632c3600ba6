#include "platform/machine.h"

#include <stdexcept>

#include "platform/hii/pool.h"

namespace host {

namespace {

void Check(EFI_STATUS status, const char *what) {
  if (EFI_ERROR(status)) throw std::runtime_error(std::string("host machine: installing ") + what + " failed");
}

// Each device of the machine sits on a PCI function of its own below the root.
DevicePath DeviceAt(uint8_t device) {
  DevicePath path;
  path.Acpi(0x0A0341D0, 0).Pci(device, 0);
  return path;
}

}  // namespace

ForeignFormBrowser::ForeignFormBrowser() {
  bound_.owner = this;
  bound_.proto.SendForm = SendForm;
  bound_.proto.BrowserCallback = BrowserCallback;
}

EFI_STATUS ForeignFormBrowser::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return install_.Install(bs, handle, {{&EFI_FORM_BROWSER2_PROTOCOL_GUID, Protocol()}});
}

EFI_STATUS EFIAPI ForeignFormBrowser::SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *, UINTN, EFI_GUID *, EFI_FORM_ID,
                                               const EFI_SCREEN_DESCRIPTOR *, EFI_BROWSER_ACTION_REQUEST *) {
  ++decltype(bound_)::From(This).send_form_calls_;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ForeignFormBrowser::BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *, EFI_STRING, BOOLEAN, const EFI_GUID *,
                                                      const CHAR16 *) {
  ++decltype(bound_)::From(This).callback_calls_;
  return EFI_UNSUPPORTED;
}

Machine::Machine(const MachineOptions &options) {
  if (options.runtime) AttachRuntime();
  if (options.hardware) AttachHardware();
  if (options.status_code) AttachStatusCode();
  if (options.hii) AttachHii();
  if (options.hii_font) AttachHiiFont();
  if (options.hii_config_routing) AttachHiiConfigRouting();
  if (options.foreign_form_browser) AttachForeignFormBrowser();
  if (options.text_output) AttachTextOutput();
  if (options.graphics_output) AttachGraphicsOutput(options.graphics_output_device_path);
  if (options.console_control) AttachConsoleControl();
  if (options.text_input) AttachTextInput(true);
}

Machine::~Machine() = default;

RuntimeServices &Machine::AttachRuntime() {
  if (runtime_ == nullptr) {
    runtime_ = std::make_unique<RuntimeServices>(platform_.clock());
    platform_.SetRuntimeServices(runtime_->Table());
  }
  return *runtime_;
}

SimulatedHardware &Machine::AttachHardware() {
  if (hardware_ == nullptr) {
    hardware_ = std::make_unique<SimulatedHardware>(platform_.clock());
    EFI_HANDLE handle = nullptr;
    Check(hardware_->Install(BootServices(), &handle), "the hardware access");
  }
  return *hardware_;
}

StatusCodeRecorder &Machine::AttachStatusCode() {
  if (status_code_ == nullptr) {
    status_code_ = std::make_unique<StatusCodeRecorder>();
    EFI_HANDLE handle = nullptr;
    Check(status_code_->Install(BootServices(), &handle), "status code");
  }
  return *status_code_;
}

HiiDatabase &Machine::AttachHii() {
  if (hii_database_ == nullptr) {
    hii_database_ = std::make_unique<HiiDatabase>(BootServices());
    hii_string_ = std::make_unique<HiiString>(*hii_database_, BootServices());
    EFI_HANDLE handle = nullptr;
    Check(hii_database_->Install(BootServices(), &handle), "the HII database");
    Check(hii_string_->Install(BootServices(), &handle), "HII string");
  }
  return *hii_database_;
}

// The HII font and config routing of this machine offer no services of their
// own: drivers find the protocols, and a call of a member faults.
template <class Protocol>
Protocol &AttachEmptyProtocol(EFI_BOOT_SERVICES *bs, std::unique_ptr<Protocol> &slot, const EFI_GUID &guid, const char *what) {
  if (slot == nullptr) {
    slot = std::make_unique<Protocol>();
    EFI_HANDLE handle = nullptr;
    Check(InstallOne(bs, &handle, guid, slot.get()), what);
  }
  return *slot;
}

EFI_HII_FONT_PROTOCOL &Machine::AttachHiiFont() {
  return AttachEmptyProtocol(BootServices(), hii_font_, EFI_HII_FONT_PROTOCOL_GUID, "HII font");
}

EFI_HII_CONFIG_ROUTING_PROTOCOL &Machine::AttachHiiConfigRouting() {
  return AttachEmptyProtocol(BootServices(), hii_config_routing_, EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, "HII config routing");
}

ForeignFormBrowser &Machine::AttachForeignFormBrowser() {
  if (foreign_browser_ == nullptr) {
    foreign_browser_ = std::make_unique<ForeignFormBrowser>();
    EFI_HANDLE handle = nullptr;
    Check(foreign_browser_->Install(BootServices(), &handle), "the foreign form browser");
  }
  return *foreign_browser_;
}

TextOutput &Machine::AttachTextOutput() {
  auto &out = text_outputs_.emplace_back(std::make_unique<TextOutput>());
  out->SetDevicePath(DeviceAt(next_device_++).get());
  platform_.SetConsoleOut(nullptr, out->Protocol());
  platform_.SetStdErr(nullptr, out->Protocol());
  EFI_HANDLE handle = nullptr;
  Check(out->Install(BootServices(), &handle), "text output");
  platform_.SetConsoleOut(handle, out->Protocol());
  platform_.SetStdErr(handle, out->Protocol());
  return *out;
}

GraphicsOutput &Machine::AttachGraphicsOutput(bool with_device_path) {
  auto &gop = graphics_.emplace_back(std::make_unique<GraphicsOutput>());
  if (with_device_path) gop->SetDevicePath(DeviceAt(next_device_++).get());
  EFI_HANDLE handle = nullptr;
  Check(gop->Install(BootServices(), &handle), "graphics output");
  return *gop;
}

ConsoleControl &Machine::AttachConsoleControl() {
  if (console_control_ == nullptr) {
    console_control_ = std::make_unique<ConsoleControl>();
    console_control_->SetDevicePath(DeviceAt(next_device_++).get());
    EFI_HANDLE handle = nullptr;
    Check(console_control_->Install(BootServices(), &handle), "console control");
  }
  return *console_control_;
}

TextInput &Machine::AttachTextInput(bool as_console_in) {
  auto &keyboard = keyboards_.emplace_back(std::make_unique<TextInput>(platform_.clock()));
  keyboard->SetDevicePath(DeviceAt(next_device_++).get());
  if (as_console_in) platform_.SetConsoleIn(nullptr, keyboard->Protocol());
  EFI_HANDLE handle = nullptr;
  Check(keyboard->Install(BootServices(), &handle), "text input");
  if (as_console_in) platform_.SetConsoleIn(handle, keyboard->Protocol());
  return *keyboard;
}

void Machine::SetConsoleIn(TextInput &keyboard) { platform_.SetConsoleIn(keyboard.Handle(), keyboard.Protocol()); }

EFI_STATUS Machine::StartDriver(EFI_IMAGE_ENTRY_POINT entry, const DriverImageOptions &image) {
  // Every image's volume has a name (and so a device path) of its own.
  EFI_GUID name = FirmwareVolume::kDefaultName;
  name.Data1 += static_cast<UINT32>(volumes_.size() + 1);
  auto &volume = volumes_.emplace_back(
      std::make_unique<FirmwareVolume>(BuildFirmwareVolume({FvFile{kDriverFile, EFI_FV_FILETYPE_DRIVER, image.sections}}), name));
  if (image.install_volume) {
    EFI_HANDLE handle = nullptr;
    Check(volume->Install(BootServices(), &handle), "the driver's firmware volume");
  }
  std::vector<uint8_t> path = volume->FilePath(kDriverFile);
  DriverOptions options;
  options.name = image.name;
  options.package_list = image.package_list;
  options.file_path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path.data());
  return platform_.StartDriver(entry, options);
}

}  // namespace host
