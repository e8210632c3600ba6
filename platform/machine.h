// host::Machine: the whole host platform a driver test runs on. It builds a
// Platform and attaches, each as its options say, the runtime services, the
// consoles (text output as ConOut and StdErr, the keyboard as ConIn, Graphics
// Output and Console Control with device paths), Status Code, the simulated
// hardware, the HII protocols, Device Path To Text and From Text, Unicode
// Collation 2 and another driver's Form Browser 2. What an option leaves out
// can be attached later with its Attach function, as a driver that loads
// after ours would install it.
//
// A WaitForEvent with nothing signalled moves the virtual clock to the next
// key scripted on any of the machine's keyboards (unless a timer is due
// first), so a driver waiting for a key gets the scripted one.
//
// Like Platform, only one Machine exists per process at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/console_control.h"
#include "platform/console/graphics_output.h"
#include "platform/console/text_input.h"
#include "platform/console/text_output.h"
#include "platform/fv/firmware_volume.h"
#include "platform/devices/register_map.h"
#include "platform/hii/foreign_form_browser.h"
#include "platform/hii/hii_services.h"
#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"
#include "platform/status_code.h"

namespace host {

struct MachineOptions {
  bool runtime = true;
  bool hardware = true;
  bool status_code = true;
  // HII Database and String; Font and Config Routing each on their own.
  // The font reads the fonts and strings of the database, so it brings the
  // database with it: leaving the database out needs hii_font false too.
  bool hii = true;
  bool hii_font = true;
  bool hii_config_routing = true;
  bool device_path_to_text = true;
  bool device_path_from_text = true;
  bool unicode_collation = true;  // Unicode Collation 2
  // A Form Browser 2 of another driver, installed before ours starts.
  bool foreign_form_browser = true;
  bool text_output = true;        // ConOut and StdErr
  bool graphics_output = true;
  bool graphics_output_device_path = true;
  bool console_control = true;
  bool text_input = true;         // ConIn
  // Virtual time each keyboard read that finds no key takes, so a driver that
  // polls for keys sees its time-outs run out.
  uint64_t empty_key_read_ns = 1'000'000;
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
  // Attaches the database first when it is not there.
  HiiFont &AttachHiiFont();
  HiiConfigRouting &AttachHiiConfigRouting();
  DevicePathToText &AttachDevicePathToText();
  DevicePathFromText &AttachDevicePathFromText();
  UnicodeCollation &AttachUnicodeCollation();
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
  HiiFont *hii_font() { return hii_font_.get(); }
  HiiConfigRouting *hii_config_routing() { return hii_config_routing_.get(); }
  DevicePathToText *device_path_to_text() { return to_text_.get(); }
  DevicePathFromText *device_path_from_text() { return from_text_.get(); }
  UnicodeCollation *unicode_collation() { return collation_.get(); }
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
  uint64_t empty_key_read_ns_ = 0;
  // The idle handler of WaitForEvent: moves the clock to the earliest key
  // scripted on a keyboard that holds none, when no timer is due before it.
  bool AdvanceToNextKey();

  Platform platform_;
  std::unique_ptr<RuntimeServices> runtime_;
  std::unique_ptr<SimulatedHardware> hardware_;
  std::unique_ptr<StatusCodeRecorder> status_code_;
  std::unique_ptr<HiiDatabase> hii_database_;
  std::unique_ptr<HiiString> hii_string_;
  std::unique_ptr<HiiFont> hii_font_;
  std::unique_ptr<HiiConfigRouting> hii_config_routing_;
  std::unique_ptr<DevicePathToText> to_text_;
  std::unique_ptr<DevicePathFromText> from_text_;
  std::unique_ptr<UnicodeCollation> collation_;
  std::unique_ptr<ForeignFormBrowser> foreign_browser_;
  std::deque<std::unique_ptr<TextOutput>> text_outputs_;
  std::deque<std::unique_ptr<GraphicsOutput>> graphics_;
  std::unique_ptr<ConsoleControl> console_control_;
  std::deque<std::unique_ptr<TextInput>> keyboards_;
  std::deque<std::unique_ptr<FirmwareVolume>> volumes_;
  uint8_t next_device_ = 1;
};

}  // namespace host
