/*
 * Creates the simulated services and devices, installs their protocols through the platform's boot
 * services and owns them for the machine's lifetime. The constructor runs the Attach functions its
 * options select and then registers the idle handler that advances the clock to scripted keys.
 * Services and Console Control are created once and returned again on later calls, while text
 * outputs, graphics outputs and keyboards are added with each call. StartDriver wraps a driver in
 * a firmware volume and hands its entry point to the platform.
 */
#include "platform/machine.h"

#include <stdexcept>

namespace host {

namespace {

// Turns a failed installation into an exception, so a machine whose setup went wrong does not get
// as far as running a driver.
void Check(EFI_STATUS status, const char *what) {
  if (EFI_ERROR(status)) throw std::runtime_error(std::string("host machine: installing ") + what + " failed");
}

// Each device of the machine sits on a PCI function of its own below the root.
DevicePath DeviceAt(uint8_t device) {
  DevicePath path;
  path.Acpi(0x0A0341D0, 0).Pci(device, 0);
  return path;
}

// Creates the object of a slot that is empty and installs it on a handle of
// its own.
template <class T, class Make>
T &AttachOnce(EFI_BOOT_SERVICES *bs, std::unique_ptr<T> &slot, Make make, const char *what) {
  // With the slot filled, neither make nor Install runs again, and the caller gets the existing
  // object.
  if (slot == nullptr) {
    slot = make();
    // A null handle asks the boot services for a new one.
    EFI_HANDLE handle = nullptr;
    Check(slot->Install(bs, &handle), what);
  }
  return *slot;
}

}  // namespace

// The order fixes the device numbers: with the default options text output gets 1, graphics 2,
// Console Control 3 and the keyboard 4. The read cost is set in the initializer list because
// AttachTextInput uses it.
Machine::Machine(const MachineOptions &options) : empty_key_read_ns_(options.empty_key_read_ns) {
  if (options.runtime) AttachRuntime();
  if (options.hardware) AttachHardware();
  if (options.status_code) AttachStatusCode();
  if (options.hii) AttachHii();
  if (options.hii_font) AttachHiiFont();
  if (options.hii_config_routing) AttachHiiConfigRouting();
  if (options.device_path_to_text) AttachDevicePathToText();
  if (options.device_path_from_text) AttachDevicePathFromText();
  if (options.unicode_collation) AttachUnicodeCollation();
  if (options.foreign_form_browser) AttachForeignFormBrowser();
  if (options.text_output) AttachTextOutput();
  if (options.graphics_output) AttachGraphicsOutput(options.graphics_output_device_path);
  if (options.console_control) AttachConsoleControl();
  if (options.text_input) AttachTextInput(true);
  // The handler walks keyboards_ at each call, so keyboards attached later are covered as well. It
  // holds this, which stays valid because a Machine cannot be copied or moved.
  platform_.events().AddIdleHandler([this] { return AdvanceToNextKey(); });
}

// Members are destroyed in reverse order of declaration, so the attached objects go before
// platform_, whose clock and boot services they were given. Keep platform_ declared ahead of them.
Machine::~Machine() = default;

// These services are reached through the system table instead of a handle, so AttachOnce does not
// fit here.
RuntimeServices &Machine::AttachRuntime() {
  if (runtime_ == nullptr) {
    runtime_ = std::make_unique<RuntimeServices>(platform_.clock());
    platform_.SetRuntimeServices(runtime_->Table());
  }
  return *runtime_;
}

SimulatedHardware &Machine::AttachHardware() {
  return AttachOnce(BootServices(), hardware_, [this] { return std::make_unique<SimulatedHardware>(platform_.clock()); }, "the hardware access");
}

StatusCodeRecorder &Machine::AttachStatusCode() {
  return AttachOnce(BootServices(), status_code_, [] { return std::make_unique<StatusCodeRecorder>(); }, "status code");
}

// Database and string service are made as a pair, and the database pointer alone tells whether
// they exist. The string service refers to the database, so the database is created first.
HiiDatabase &Machine::AttachHii() {
  if (hii_database_ == nullptr) {
    hii_database_ = std::make_unique<HiiDatabase>(BootServices());
    hii_string_ = std::make_unique<HiiString>(*hii_database_, BootServices());
    EFI_HANDLE handle = nullptr;
    Check(hii_database_->Install(BootServices(), &handle), "the HII database");
    // Passing the same handle again puts both protocols on one handle.
    Check(hii_string_->Install(BootServices(), &handle), "HII string");
  }
  return *hii_database_;
}

HiiFont &Machine::AttachHiiFont() {
  // Does nothing if the database is there already; otherwise it fills the two pointers the lambda
  // below dereferences.
  AttachHii();
  return AttachOnce(BootServices(), hii_font_,
                    [this] { return std::make_unique<HiiFont>(*hii_database_, *hii_string_, BootServices()); }, "HII font");
}

HiiConfigRouting &Machine::AttachHiiConfigRouting() {
  return AttachOnce(BootServices(), hii_config_routing_, [this] { return std::make_unique<HiiConfigRouting>(BootServices()); },
                    "HII config routing");
}

DevicePathToText &Machine::AttachDevicePathToText() {
  return AttachOnce(BootServices(), to_text_, [this] { return std::make_unique<DevicePathToText>(BootServices()); },
                    "device path to text");
}

DevicePathFromText &Machine::AttachDevicePathFromText() {
  return AttachOnce(BootServices(), from_text_, [this] { return std::make_unique<DevicePathFromText>(BootServices()); },
                    "device path from text");
}

UnicodeCollation &Machine::AttachUnicodeCollation() {
  return AttachOnce(BootServices(), collation_, [] { return std::make_unique<UnicodeCollation>(); }, "Unicode collation");
}

ForeignFormBrowser &Machine::AttachForeignFormBrowser() {
  return AttachOnce(BootServices(), foreign_browser_, [this] { return std::make_unique<ForeignFormBrowser>(BootServices()); },
                    "the foreign form browser");
}

// A further output takes over ConOut and StdErr, while text_output() keeps returning the first one
// attached.
TextOutput &Machine::AttachTextOutput() {
  auto &out = text_outputs_.emplace_back(std::make_unique<TextOutput>());
  out->SetDevicePath(DeviceAt(next_device_++).get());
  // The handle is not known yet, but code notified by the installation can already find the output
  // in the system table. The table is set again below with the real handle.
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
  // An output without a path uses up no device number, so the devices after it move down by one.
  if (with_device_path) gop->SetDevicePath(DeviceAt(next_device_++).get());
  EFI_HANDLE handle = nullptr;
  Check(gop->Install(BootServices(), &handle), "graphics output");
  return *gop;
}

// Written out instead of using AttachOnce because the device path has to be set between creation
// and installation.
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
  // The cost comes from the machine's options and so applies equally to keyboards attached after
  // construction.
  keyboard->SetEmptyReadCost(empty_key_read_ns_);
  keyboard->SetDevicePath(DeviceAt(next_device_++).get());
  if (as_console_in) platform_.SetConsoleIn(nullptr, keyboard->Protocol());
  EFI_HANDLE handle = nullptr;
  Check(keyboard->Install(BootServices(), &handle), "text input");
  if (as_console_in) platform_.SetConsoleIn(handle, keyboard->Protocol());
  return *keyboard;
}

bool Machine::AdvanceToNextKey() {
  // The clock moving to the earliest key delivers those of the other
  // keyboards that are due by then as well.
  TextInput *first = nullptr;
  // Keyboards that still hold a key are passed over, as are those with nothing scheduled. Of the
  // rest the earliest arrival wins: with keys due at 30 ms and 20 ms the second is chosen, and on
  // a tie the one attached first.
  for (auto &keyboard : keyboards_)
    if (keyboard->Buffered() == 0 && keyboard->Scheduled() > 0 && (first == nullptr || keyboard->NextArrival() < first->NextArrival()))
      first = keyboard.get();
  // The next timer's due time is passed as the limit for the move. With no candidate the clock
  // stays put and the result is false.
  return first != nullptr && first->AdvanceToNextKey(platform_.events().NextTimerDue());
}

void Machine::SetConsoleIn(TextInput &keyboard) { platform_.SetConsoleIn(keyboard.Handle(), keyboard.Protocol()); }

EFI_STATUS Machine::StartDriver(EFI_IMAGE_ENTRY_POINT entry, const DriverImageOptions &image) {
  // Every image's volume has a name (and so a device path) of its own.
  EFI_GUID name = FirmwareVolume::kDefaultName;
  // The count is taken before the new volume is added, so the first driver gets the default Data1
  // plus 1 and the second plus 2. Volumes are not removed, which keeps the names distinct.
  name.Data1 += static_cast<UINT32>(volumes_.size() + 1);
  auto &volume = volumes_.emplace_back(
      std::make_unique<FirmwareVolume>(BuildFirmwareVolume({FvFile{kDriverFile, EFI_FV_FILETYPE_DRIVER, image.sections}}), name));
  if (image.install_volume) {
    EFI_HANDLE handle = nullptr;
    Check(volume->Install(BootServices(), &handle), "the driver's firmware volume");
  }
  // The options point into this buffer, so it has to live until StartDriver on the platform
  // returns. The volume itself stays in volumes_ whatever status the entry gives.
  std::vector<uint8_t> path = volume->FilePath(kDriverFile);
  DriverOptions options;
  options.name = image.name;
  options.package_list = image.package_list;
  options.file_path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path.data());
  return platform_.StartDriver(entry, options);
}

}  // namespace host
