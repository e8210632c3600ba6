// host::Machine: the whole host platform a driver test runs on. It builds a
// Platform and attaches, each as its options say, the runtime services, the
// consoles (text output as ConOut and StdErr, the keyboard as ConIn, Graphics
// Output and Console Control with device paths), Status Code, the simulated
// hardware, the HII protocols and another driver's Form Browser 2. What an
// option leaves out can be attached later with its Attach function, as a
// driver that loads after ours would install it.
//
// Like Platform, only one Machine exists per process at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console_control.h"
#include "platform/console/graphics_output.h"
#include "platform/console/text_input.h"
#include "platform/console/text_output.h"
#include "platform/fv/firmware_volume.h"
#include "platform/hardware.h"
#include "platform/hii/hii_database.h"
#include "platform/hii/hii_string.h"
#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"
#include "platform/status_code.h"
#include "uefi/protocols/form_browser2.h"
#include "uefi/protocols/hii_config_routing.h"
#include "uefi/protocols/hii_font.h"

namespace host {

struct MachineOptions {
  bool runtime = true;
  bool hardware = true;
  bool status_code = true;
  // HII Database and String; Font and Config Routing each on their own.
  bool hii = true;
  bool hii_font = true;
  bool hii_config_routing = true;
  // A Form Browser 2 of another driver, installed before ours starts.
  bool foreign_form_browser = true;
  bool text_output = true;        // ConOut and StdErr
  bool graphics_output = true;
  bool graphics_output_device_path = true;
  bool console_control = true;
  bool text_input = true;         // ConIn
};

// The Form Browser 2 that another driver installed: it shows nothing and
// counts the calls it gets.
class ForeignFormBrowser {
 public:
  ForeignFormBrowser();
  ForeignFormBrowser(const ForeignFormBrowser &) = delete;
  ForeignFormBrowser &operator=(const ForeignFormBrowser &) = delete;

  EFI_FORM_BROWSER2_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_HANDLE Handle() const { return install_.Handle(); }
  size_t SendFormCalls() const { return send_form_calls_; }
  size_t BrowserCallbackCalls() const { return callback_calls_; }

 private:
  static EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount, EFI_GUID *FormSetGuid,
                                    EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *Screen, EFI_BROWSER_ACTION_REQUEST *ActionRequest);
  static EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize, EFI_STRING ResultsData,
                                           BOOLEAN RetrieveData, const EFI_GUID *VariableGuid, const CHAR16 *VariableName);

  BoundProtocol<EFI_FORM_BROWSER2_PROTOCOL, ForeignFormBrowser> bound_;
  ProtocolInstallation install_;
  size_t send_form_calls_ = 0;
  size_t callback_calls_ = 0;
};

// The driver image as the firmware's loader finds it: a file of a firmware
// volume with the given sections (the setup data among them) and the
// driver's own HII package list.
struct DriverImageOptions {
  std::string name = "setup";
  const EFI_HII_PACKAGE_LIST_HEADER *package_list = nullptr;
  std::vector<FvSection> sections;
  // The volume is installed (its Firmware Volume 2 and device path) unless
  // this is false: the image then names a device that is not there.
  bool install_volume = true;
};

class Machine {
 public:
  // The name of the driver's file in its volume.
  static constexpr EFI_GUID kDriverFile = {0x3d6b1a52, 0x9e47, 0x4c08, {0xb1, 0x5a, 0x62, 0x0e, 0x7f, 0x93, 0xa4, 0xc1}};

  explicit Machine(const MachineOptions &options = {});
  ~Machine();
  Machine(const Machine &) = delete;
  Machine &operator=(const Machine &) = delete;

  Platform &platform() { return platform_; }
  EFI_SYSTEM_TABLE *SystemTable() { return platform_.SystemTable(); }
  EFI_BOOT_SERVICES *BootServices() { return platform_.BootServices(); }

  // Attaching what the options left out (or a second one of a console).
  RuntimeServices &AttachRuntime();
  SimulatedHardware &AttachHardware();
  StatusCodeRecorder &AttachStatusCode();
  HiiDatabase &AttachHii();
  EFI_HII_FONT_PROTOCOL &AttachHiiFont();
  EFI_HII_CONFIG_ROUTING_PROTOCOL &AttachHiiConfigRouting();
  ForeignFormBrowser &AttachForeignFormBrowser();
  // Text output as ConOut and StdErr; the table is set before the protocol is
  // installed, as the console splitter does.
  TextOutput &AttachTextOutput();
  // A graphics output, with a device path or without one (a virtual device).
  GraphicsOutput &AttachGraphicsOutput(bool with_device_path = true);
  ConsoleControl &AttachConsoleControl();
  // A keyboard; as ConIn (set before its protocols are installed) or as a
  // device the console splitter has not taken in yet.
  TextInput &AttachTextInput(bool as_console_in = true);
  // Makes an attached keyboard the system table's ConIn.
  void SetConsoleIn(TextInput &keyboard);

  // What is attached (null when not).
  RuntimeServices *runtime() { return runtime_.get(); }
  SimulatedHardware *hardware() { return hardware_.get(); }
  StatusCodeRecorder *status_code() { return status_code_.get(); }
  HiiDatabase *hii_database() { return hii_database_.get(); }
  HiiString *hii_string() { return hii_string_.get(); }
  ForeignFormBrowser *foreign_form_browser() { return foreign_browser_.get(); }
  TextOutput *text_output() { return text_outputs_.empty() ? nullptr : text_outputs_.front().get(); }
  GraphicsOutput *graphics_output(size_t i = 0) { return i < graphics_.size() ? graphics_[i].get() : nullptr; }
  ConsoleControl *console_control() { return console_control_.get(); }
  TextInput *text_input(size_t i = 0) { return i < keyboards_.size() ? keyboards_[i].get() : nullptr; }

  // Places the driver's file on a volume of its own, creates its image handle
  // (Loaded Image pointing at the file, the package list on the handle),
  // runs the entry and returns its status. A driver that fails is unloaded.
  EFI_STATUS StartDriver(EFI_IMAGE_ENTRY_POINT entry, const DriverImageOptions &image = {});
  EFI_HANDLE DriverImage() const { return platform_.DriverImage(); }
  FirmwareVolume *DriverVolume() { return volumes_.empty() ? nullptr : volumes_.back().get(); }

 private:
  Platform platform_;
  std::unique_ptr<RuntimeServices> runtime_;
  std::unique_ptr<SimulatedHardware> hardware_;
  std::unique_ptr<StatusCodeRecorder> status_code_;
  std::unique_ptr<HiiDatabase> hii_database_;
  std::unique_ptr<HiiString> hii_string_;
  std::unique_ptr<EFI_HII_FONT_PROTOCOL> hii_font_;
  std::unique_ptr<EFI_HII_CONFIG_ROUTING_PROTOCOL> hii_config_routing_;
  std::unique_ptr<ForeignFormBrowser> foreign_browser_;
  std::deque<std::unique_ptr<TextOutput>> text_outputs_;
  std::deque<std::unique_ptr<GraphicsOutput>> graphics_;
  std::unique_ptr<ConsoleControl> console_control_;
  std::deque<std::unique_ptr<TextInput>> keyboards_;
  std::deque<std::unique_ptr<FirmwareVolume>> volumes_;
  uint8_t next_device_ = 1;
};

}  // namespace host
