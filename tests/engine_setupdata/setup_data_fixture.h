// The driver's own firmware file on a host Firmware Volume 2, carrying a
// setup-data section written by the builder, with the Loaded Image that
// points the driver at it; and a small board description for the builder.
#pragma once

#include <memory>
#include <vector>

#include "platform/fv/firmware_volume.h"
#include "tests/common/board_fixture.h"
#include "tests/common/engine_state.h"
#include "tests/common/test_firmware.h"
#include "uefi/protocols/loaded_image.h"

namespace testfw {

constexpr EFI_GUID kDriverFile = {0x5a1e0001, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
constexpr EFI_GUID kOtherSubtype = {0x5a1e0002, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x78}};
constexpr EFI_GUID kVendor = {0x5a1e0003, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x79}};
constexpr EFI_GUID kFormSet = {0x5a1e0004, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x7a}};

// The driver image on a volume: the volume (with its device path) on a new
// handle, and an image handle whose Loaded Image the platform resolves from
// the file's path, as the firmware's loader does.
class DriverImage {
 public:
  DriverImage(Firmware &fw, const std::vector<host::FvSection> &sections, bool withVolume = true)
      : volume_(host::BuildFirmwareVolume({host::FvFile{kDriverFile, EFI_FV_FILETYPE_DRIVER, sections}}), NextVolumeName()),
        path_(volume_.FilePath(kDriverFile)) {
    if (withVolume) volume_.Install(fw.BootServices(), &device_);
    host::HostImage image;
    image.name = "setup";
    image.driver = true;
    handle_ = fw.Platform().images().Create(image, fw.Platform().FirmwareImage(),
                                            reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path_.data()));
  }
  host::FirmwareVolume &Volume() { return volume_; }
  EFI_HANDLE Handle() const { return handle_; }
  const EFI_DEVICE_PATH_PROTOCOL *Path() const { return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path_.data()); }

 private:
  // Each image's volume has a name (and so a device path) of its own.
  static EFI_GUID NextVolumeName() {
    static UINT32 serial = 0;
    EFI_GUID name = host::FirmwareVolume::kDefaultName;
    name.Data1 += ++serial;
    return name;
  }

  host::FirmwareVolume volume_;
  std::vector<uint8_t> path_;
  EFI_HANDLE device_ = nullptr;
  EFI_HANDLE handle_ = nullptr;
};

using testcommon::ReleaseEngineState;
using testcommon::SetupDataSection;

inline setupdata::VariableDesc NamedVariable(const char16_t *name, uint16_t size, uint32_t flags = 0) {
  setupdata::VariableDesc v;
  v.VendorGuid = kVendor;
  v.Name = name;
  v.Size = size;
  v.Flags = flags;
  return v;
}

// A board with three pages, a few controls and the engine's fixed variables.
inline setupdata::SetupDataDesc SmallBoard() {
  setupdata::SetupDataDesc desc = testcommon::NewBoard(kFormSet, 11, 12, 13);
  for (uint32_t i = 0; i < 31; ++i) {
    std::u16string name = u"Var";
    name += static_cast<char16_t>(u'A' + i % 26);
    name += static_cast<char16_t>(u'0' + i / 26);
    desc.Variable(i) = NamedVariable(name.c_str(), 4);
  }
  desc.Variable(VAR_INDEX_LANGUAGE) = NamedVariable(u"PlatformLang", 6);
  desc.Variable(VAR_INDEX_POST_TIMEOUT) = NamedVariable(u"Timeout", 2);
  desc.Variable(VAR_INDEX_ENGINE_SETUP) = NamedVariable(u"KELLUMSetup", 81);
  desc.Variable(VAR_INDEX_BOOT_ORDER) = NamedVariable(u"BootOrder", 0);
  desc.Variable(VAR_INDEX_LEGACY_DEV_ORDER) = NamedVariable(u"LegacyDevOrder", 0);
  desc.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT) = NamedVariable(u"DynamicPageCount", 2, VARIABLE_FLAG_EFI_VARSTORE);
  desc.Variable(VAR_INDEX_DRIVER_ORDER) = NamedVariable(u"DriverOrder", 0);
  desc.Variable(30).VarStoreId = 0xF017;

  setupdata::PageDesc top;
  top.HiiHandle = 0x1000;
  top.FormId = 1;
  top.TitleToken = 100;
  setupdata::ControlDesc ref;
  ref.Type = CONTROL_TYPE_REF;
  ref.TargetPageIndex = 1;
  ref.PromptToken = 101;
  top.Controls.push_back(ref);
  desc.Pages.push_back(top);

  setupdata::PageDesc main;
  main.HiiHandle = 0x1000;
  main.FormSetIndex = 1;
  main.FormId = 2;
  main.TitleToken = 200;
  setupdata::ControlDesc timeout = testcommon::TimeoutControl();
  timeout.ExtraDefaults = {{7, {9, 0}}, {8, {1, 0}}};
  timeout.OpcodeOffset = 0x40;
  main.Controls.push_back(timeout);
  setupdata::ControlDesc odd;
  odd.Type = CONTROL_TYPE_ONE_OF;
  odd.VariableIndex = 4;
  odd.QuestionId = 0x21;
  odd.DataSize = 3;
  odd.MfgDefault = {1, 2, 3};
  odd.StdDefault = {4, 5, 6};
  main.Controls.push_back(odd);
  desc.Pages.push_back(main);

  setupdata::PageDesc modal;
  modal.HiiHandle = 0x2000;
  modal.FormSetIndex = 2;
  modal.FormId = 3;
  modal.ParentPageIndex = 1;
  modal.Flags = PAGE_FLAG_MODAL;
  desc.Pages.push_back(modal);

  desc.SpecialControls.push_back(NamedVariable(u"BootOrderList", 0));
  desc.FormSets = {{kFormSet, 1, 0, 0}, {kFormSet, 2, 3, 0x123456}, {kVendor, 4, 5, 0xABCDEF}};
  return desc;
}

}  // namespace testfw
