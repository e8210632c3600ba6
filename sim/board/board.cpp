/*
 * Builds the simulated board around the setup driver: drives with boot loaders, a Legacy BIOS, a
 * hardware monitor, published form sets and the first contents of the variables. Install comes
 * first, because it creates the devices and fills boot_paths_, from which DefaultVariables makes
 * the UEFI boot options. WriteMissingDefaults then adds what the store lacks, and StartDriver runs
 * the driver with its strings and setup data. When a boot option is started, its loader reports a
 * BootEvent to the shared listener and either returns to the firmware or throws OsStarted.
 */
#include "sim/board/board.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

#include "driver_hii_package_list.h"
#include "driver/driver_entry.h"
#include "engine/forms/defaults.h"
#include "engine/session/entry.h"
#include "engine/store/setup_data.h"
#include "platform/hii/device_path_text.h"
#include "platform/hii/unicode_collation.h"
#include "platform/devices/key_code/key_code.h"
#include "platform/storage/drive.h"
#include "sim/board/board_fonts.h"
#include "sim/board/board_layout.h"
#include "sim/board/fan_settings.h"
#include "sim/board/secure_boot_keys.h"
#include "tools/nvarimage/nvar_image.h"
#include "uefi/protocols/loaded_image.h"

namespace sim {

namespace {

constexpr uint32_t kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr uint32_t kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr uint32_t kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr uint32_t kLoadOptionActive = 0x00000001;

Board *g_board = nullptr;
// Kept at file level because a loader's entry point receives only an image handle and the system
// table, and so has no way to reach a Board.
BootListener g_boot_listener;

// The length includes the terminating zero: "en-US" gives 6 bytes, the size that BoardSetupData
// declares for PlatformLang.
std::vector<uint8_t> Ascii(const char *text) { return std::vector<uint8_t>(text, text + std::strlen(text) + 1); }

// UEFI names boot options with four upper-case hex digits, taken here from the highest down:
// 0x001A gives Boot001A.
std::u16string OptionName(uint16_t number) {
  static const char16_t hex[] = u"0123456789ABCDEF";
  std::u16string name = u"Boot";
  for (int shift = 12; shift >= 0; shift -= 4) name += hex[(number >> shift) & 0xF];
  return name;
}

// Writes the EFI_LOAD_OPTION layout in little-endian order: 4 bytes of attributes, 2 of path
// length, the description with its terminator, then the path. For the 18 characters of "UEFI OS
// (NVMe SSD)" the path starts at 6 + 2 * 19 = 44. RunLoader reads the same layout back.
std::vector<uint8_t> LoadOption(const std::u16string &description, const std::vector<uint8_t> &path) {
  std::vector<uint8_t> out;
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  put16(kLoadOptionActive & 0xFFFF);
  put16(kLoadOptionActive >> 16);
  put16(static_cast<uint16_t>(path.size()));
  for (char16_t c : description) put16(c);
  put16(0);
  out.insert(out.end(), path.begin(), path.end());
  return out;
}

// Reads a variable through the runtime services the loader was given.
std::vector<uint8_t> ReadVariable(EFI_SYSTEM_TABLE *st, const char16_t *name, const EFI_GUID &guid) {
  UINTN size = 0;
  EFI_GUID g = guid;
  CHAR16 *n = const_cast<CHAR16 *>(name);
  // Asking with size 0 makes a variable that has data answer EFI_BUFFER_TOO_SMALL. Any other
  // status, such as not found, gives an empty result.
  if (st->RuntimeServices->GetVariable(n, &g, nullptr, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return {};
  std::vector<uint8_t> data(size);
  if (st->RuntimeServices->GetVariable(n, &g, nullptr, &size, data.data()) != EFI_SUCCESS) return {};
  // The second read sets the size again, so the vector is cut to what was really returned.
  data.resize(size);
  return data;
}

void Print(EFI_SYSTEM_TABLE *st, const std::u16string &text) {
  if (st->ConOut != nullptr) st->ConOut->OutputString(st->ConOut, const_cast<CHAR16 *>(text.c_str()));
}

// What every loader does: say who it is, report the boot, and either return
// to the firmware or end the run as an operating system that took over.
EFI_STATUS RunLoader(size_t index, EFI_HANDLE image, EFI_SYSTEM_TABLE *st) {
  const BootLoader &loader = BoardBootLoaders().at(index);
  BootEvent event;
  event.loader = &loader;
  event.option = loader.option;
  std::vector<uint8_t> current = ReadVariable(st, u"BootCurrent", EFI_GLOBAL_VARIABLE);
  // BootCurrent names the option that was started, which may differ from the number in the loader
  // table; bytes 02 00 give option 2. Without a two-byte value the table's number stays.
  if (current.size() == 2) event.option = static_cast<uint16_t>(current[0] | current[1] << 8);
  std::u16string name = OptionName(event.option);
  std::vector<uint8_t> option = ReadVariable(st, name.c_str(), EFI_GLOBAL_VARIABLE);
  // 8 bytes are the smallest option: attributes, path length and an empty description's
  // terminator.
  if (option.size() >= 8) {
    size_t path_length = option[4] | option[5] << 8;
    size_t at = 6;
    // Ends at the terminator or at the end of the data. Afterwards the position is where the
    // device path begins.
    while (at + 1 < option.size()) {
      char16_t c = static_cast<char16_t>(option[at] | option[at + 1] << 8);
      at += 2;
      if (c == 0) break;
      event.description += c;
    }
    // The stored length is checked against the data before the path is read; otherwise the event
    // carries no path.
    if (at + path_length <= option.size()) {
      auto text = host::TextOfDevicePath(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(option.data() + at));
      if (text) event.device_path = *text;
    }
  }
  EFI_LOADED_IMAGE_PROTOCOL *self = nullptr;
  EFI_GUID loaded = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  // The load options are copied into the event, so the listener does not depend on the image's
  // memory.
  if (st->BootServices->HandleProtocol(image, &loaded, reinterpret_cast<VOID **>(&self)) == EFI_SUCCESS && self != nullptr &&
      self->LoadOptions != nullptr) {
    const auto *bytes = static_cast<const uint8_t *>(self->LoadOptions);
    event.load_options.assign(bytes, bytes + self->LoadOptionsSize);
  }
  Print(st, u"\r\n" + loader.banner + u"\r\n");
  // Called before the throw below, so a boot that ends the run is reported as well.
  if (g_boot_listener) g_boot_listener(event);
  // An operating system does not return to the firmware, so the exception leaves the whole call
  // chain. The USB loader has ends_run false and returns EFI_SUCCESS instead.
  if (loader.ends_run) throw OsStarted{event.option, loader.drive};
  return EFI_SUCCESS;
}

// An entry point has no room for an argument of its own, so the loader's index is built into the
// function, one instance for each loader.
template <size_t N>
EFI_STATUS EFIAPI LoaderEntry(EFI_HANDLE image, EFI_SYSTEM_TABLE *st) {
  return RunLoader(N, image, st);
}
// Entry i belongs to loader i of BoardBootLoaders, so a loader added there needs an entry here at
// the same position.
const EFI_IMAGE_ENTRY_POINT kLoaderEntries[] = {LoaderEntry<0>, LoaderEntry<1>, LoaderEntry<2>};

// A stand-in for each board driver that publishes a form set: a handle with
// a device path of its own.
EFI_HANDLE NewDriverHandle(EFI_BOOT_SERVICES *bs, const EFI_GUID &guid, std::vector<std::vector<uint8_t>> &keep) {
  host::DevicePath path;
  path.Vendor(guid);
  // InstallProtocolInterface stores the pointer and not the bytes, so the path must outlive the
  // handle. When the outer vector grows, the inner vectors are moved and their data keeps its
  // address.
  keep.push_back(path.bytes());
  EFI_HANDLE handle = nullptr;
  EFI_GUID dp = EFI_DEVICE_PATH_PROTOCOL_GUID;
  if (bs->InstallProtocolInterface(&handle, &dp, EFI_NATIVE_INTERFACE, keep.back().data()) != EFI_SUCCESS)
    throw std::runtime_error("cannot install a form-set driver's device path");
  return handle;
}

// At file level, so the device paths remain valid after the Board that installed them is gone.
std::vector<std::vector<uint8_t>> g_driver_paths;

}  // namespace

// A device's position here is its BBS index: InstallLegacyBios builds its table in this order, the
// boot hook finds the description by it, and DefaultVariables writes it into LegacyDevOrder.
const std::vector<LegacyDevice> &BoardLegacyDevices() {
  static const std::vector<LegacyDevice> devices = {
      {BBS_TYPE_FLOPPY, "Floppy Drive A:"},
      {BBS_TYPE_HARDDRIVE, "P0: SimStor H7 1TB"},
      {BBS_TYPE_USB, "USB: SimStick 32"},
      {BBS_TYPE_EMBEDDED_NETWORK, "Network Boot Agent"},
  };
  return devices;
}

// The numbers go on from the UEFI loaders' 1 to 3. Both lists become Boot#### variables, so a
// number may be used only once across them.
const std::vector<LegacyGroupOption> &BoardLegacyOptions() {
  static const std::vector<LegacyGroupOption> options = {
      {4, BBS_TYPE_FLOPPY, u"Floppy Drives"},
      {5, BBS_TYPE_HARDDRIVE, u"Hard Drives"},
      {6, BBS_TYPE_USB, u"USB Devices"},
      {7, BBS_TYPE_EMBEDDED_NETWORK, u"Network Devices"},
  };
  return options;
}

const DriveModel &BoardDriveModel(const std::string &drive) {
  static const DriveModel models[] = {
      {"nvme", host::DriveKind::Nvme, "SimStor N510 512GB", "SN0000NV01", 0x00101022, 0},
      {"sata", host::DriveKind::Sata, "SimStor H7 1TB", "SN0000SA01", 0x79011022, 0},
      {"usb", host::DriveKind::Usb, "SimStick 32", "SN0000US01", 0x00201022, 0},
  };
  for (const DriveModel &m : models)
    if (drive == m.drive) return m;
  // A wrong name stops the run at once instead of giving a drive some other model's identity.
  throw std::invalid_argument("the board has no drive " + drive);
}

// The order is shared with kLoaderEntries and boot_paths_, which are indexed the same way. The
// list is static, so references into it stay valid.
const std::vector<BootLoader> &BoardBootLoaders() {
  static const std::vector<BootLoader> loaders = {
      {"nvme", 1, u"UEFI OS (NVMe SSD)", u"\\EFI\\BOOT\\BOOTX64.EFI", u"Simulated OS loader on the NVMe disk: starting the operating system.", true},
      {"sata", 2, u"UEFI OS (SATA HDD)", u"\\EFI\\BOOT\\BOOTX64.EFI", u"Simulated OS loader on the SATA disk: starting the operating system.", true},
      {"usb", 3, u"UEFI: USB Stick", u"\\EFI\\BOOT\\BOOTX64.EFI", u"Simulated tool on the USB stick: nothing to do, back to the firmware.", false},
  };
  return loaders;
}

// Starts from zeros and lets each form item that is stored in Setup write its default at its own
// offset. Where two items share an offset, the later one wins.
std::vector<uint8_t> SetupDefaults(bool manufacturing) {
  std::vector<uint8_t> setup(kSetupSize, 0);
  for (const FormSetDef &set : BoardFormSets())
    for (const Form &form : set.forms)
      for (const Item &item : form.items) {
        if (item.var != var::kSetup) continue;
        uint16_t width = StoredWidth(item);
        // Skips items that store nothing and items that would reach past the end of the variable.
        if (width == 0 || item.offset + width > setup.size()) continue;
        std::vector<uint8_t> v = ValueBytes(manufacturing ? item.mfg_default : item.std_default, width);
        std::copy(v.begin(), v.end(), setup.begin() + item.offset);
      }
  // CSM on Auto with secure boot off: CSM on, with the defaults that go with it.
  setup[setup::kCsmState] = 1;
  // Written after the item loop, so these bytes replace what the items put at the same offsets, in
  // the standard and the manufacturing defaults alike.
  const uint8_t csm_defaults[] = {0, 5, 5, 2, 5};
  std::copy(std::begin(csm_defaults), std::end(csm_defaults), setup.begin() + setup::kCsmDefaults);
  return setup;
}

// Settings in which a defaults image differs from the form items' own defaults. The first member
// tells which of the two images a row belongs to.
const std::vector<DefaultsImageSetting> &DefaultsImageSettings() {
  static const std::vector<DefaultsImageSetting> settings = {
      {false, setup::kFastBoot, 1},     // optimized: fast boot on
      {false, setup::kSataHotPlug, 1},  // optimized: SATA hot plug on
      {true, setup::kCoreBoost, 0},     // fail-safe: no core boost
      {true, setup::kGlobalCState, 0},  // fail-safe: no C-states
  };
  return settings;
}

// The Setup variable of a new board comes from SetupDefaults alone, so loading a defaults image
// can give other values than the board started with. For false, fast boot and SATA hot plug become
// 1 and the two fail-safe rows are passed over.
std::vector<uint8_t> SetupImageDefaults(bool manufacturing) {
  std::vector<uint8_t> setup = SetupDefaults(manufacturing);
  for (const DefaultsImageSetting &s : DefaultsImageSettings())
    if (s.manufacturing == manufacturing) setup.at(s.offset) = s.value;
  return setup;
}

// The image holds one variable under the same name and GUID as the live Setup variable.
std::vector<uint8_t> DefaultsImage(bool manufacturing) {
  nvarimage::Variable setup;
  setup.name = u"Setup";
  setup.guid = kSetupGuid;
  setup.data = SetupImageDefaults(manufacturing);
  setup.checksum = true;
  return nvarimage::BuildImage({setup}).bytes;
}

// Describes variables, form sets and pages for the driver. References between forms are given as
// form ids and turned into page indices here, since the pages of all form sets share one list.
setupdata::SetupDataDesc BoardSetupData(const std::vector<BuiltFormSet> &form_sets) {
  setupdata::SetupDataDesc d;
  d.FormSetGuid = kStaticFormSetGuid;
  d.ScreenTokens[0] = 3;
  d.ScreenTokens[1] = 4;
  d.ScreenTokens[2] = 22;

  auto variable = [&](uint32_t index, const EFI_GUID &guid, const char16_t *name, uint16_t size, uint32_t attributes,
                      uint32_t flags = 0, uint32_t varstore = 0) {
    // The index is the same var:: number that form items carry in their var member.
    setupdata::VariableDesc &v = d.Variable(index);
    v.VendorGuid = guid;
    v.Name = name;
    v.Size = size;
    v.Attributes = attributes;
    v.Flags = flags;
    v.VarStoreId = varstore;
  };
  variable(var::kSetup, kSetupGuid, u"Setup", kSetupSize, kNvBsRt, VARIABLE_FLAG_EFI_VARSTORE, 1);
  variable(var::kLanguage, EFI_GLOBAL_VARIABLE, u"PlatformLang", 6, kNvBsRt, 0, 2);
  variable(var::kTimeout, EFI_GLOBAL_VARIABLE, u"Timeout", 2, kNvBsRt, 0, 3);
  variable(var::kUserDefaults, kBoardVariableGuid, u"UserDefaults", 0, kNvBsRt);
  variable(var::kEngineRecord, kEngineRecordGuid, u"KELLUMSetup", kEngineRecordSize, kNvBs, 0, 4);
  // Without the non-volatile attribute, so its contents do not last beyond one boot.
  variable(var::kHddSecurity, kHddSecurityGuid, u"IDESecDev", kHddSecuritySize, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  // Size 0, because the length depends on the number of options: three loaders and four legacy
  // groups make 7 entries, or 14 bytes.
  variable(var::kBootOrder, EFI_GLOBAL_VARIABLE, u"BootOrder", 0, kNvBsRt, 0, 6);
  variable(var::kLegacyDevOrder, kLegacyDevOrderGuid, u"LegacyDevOrder", 0, kNvBsRt);
  variable(var::kDynamicPageCount, kDynamicPageCountGuid, u"DynamicPageCount", 8, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  variable(var::kDriverOrder, EFI_GLOBAL_VARIABLE, u"DriverOrder", 0, kNvBsRt);
  variable(var::kChangeMarker, kBoardVariableGuid, u"SetupChanged", 2, kNvBsRt, VARIABLE_FLAG_EFI_VARSTORE, 0xF017);
  variable(var::kSecureBootSetup, kSecureBootSetupGuid, u"SecureBootSetup", 1, kNvBsRt, VARIABLE_FLAG_EFI_VARSTORE, 5);
  variable(var::kWirl, kSetupGuid, u"Wirl", kWirlSize, kNvBsRt, VARIABLE_FLAG_EFI_VARSTORE, 7);
  variable(var::kWirlConfig, kSetupGuid, u"WirlConfig", kWirlConfigSize, kNvBsRt, VARIABLE_FLAG_EFI_VARSTORE, 8);

  // Record 0 is the static form set; each board form set follows with the
  // length of the form package its stored pages come from.
  d.FormSets.push_back({kStaticFormSetGuid, 0, 0, 0});
  // Page 0 is the top page, so a parent index of 0 means directly below the top, and the first
  // form of the first board form set gets page 1.
  setupdata::PageDesc top;
  top.FormId = 0;
  d.Pages.push_back(top);
  for (size_t s = 0; s < form_sets.size(); ++s) {
    const BuiltFormSet &set = form_sets[s];
    // Taken before the record is added, so it is the new record's index: 1 for the first board
    // form set.
    uint16_t record = static_cast<uint16_t>(d.FormSets.size());
    d.FormSets.push_back({set.def.guid, set.def.form_set_class, set.def.sub_class, set.form_package_length});
    // Page indices of this form set's forms.
    const size_t first = d.Pages.size();
    // The index is calculated from the form's position and not searched in d.Pages, so a form can
    // refer to one whose page has not been added yet. If the form set starts at page 5, its third
    // form is page 7.
    auto page_of = [&](uint16_t form_id) -> uint16_t {
      for (size_t i = 0; i < set.page_form_ids.size(); ++i)
        if (set.page_form_ids[i] == form_id) return static_cast<uint16_t>(first + i);
      throw std::logic_error("a board form refers to a form its form set does not have");
    };
    for (size_t p = 0; p < set.pages.size(); ++p) {
      setupdata::PageDesc page = set.pages[p];
      page.HiiHandle = record;  // stands for the form set until the page model sets the real handle
      page.FormSetIndex = record;
      page.ParentPageIndex = set.parent_form_ids[p] == 0 ? 0 : page_of(set.parent_form_ids[p]);
      for (size_t c = 0; c < page.Controls.size(); ++c) {
        page.Controls[c].HiiHandle = record;
        // A target of 0 means that the control leads to no form, and its page index is left as it
        // was built.
        if (set.control_targets[p][c] != 0) page.Controls[c].TargetPageIndex = page_of(set.control_targets[p][c]);
      }
      d.Pages.push_back(page);
    }
  }
  return d;
}

Board::Board(host::Machine &machine, BoardOptions options) : machine_(machine), options_(std::move(options)) {
  // Built once, because Install publishes the package lists and StartDriver describes the pages of
  // these same form sets, and the two must agree.
  form_sets_ = BuildBoardFormSets();
}

Board::~Board() {
  EFI_GUID guid = HDD_SECURITY_PROTOCOL_GUID;
  // The protocol structures live inside the secured_ entries, so they are uninstalled before the
  // members are destroyed.
  for (SecuredDrive &s : secured_)
    (void)machine_.BootServices()->UninstallProtocolInterface(s.handle, &guid, s.security->Protocol());  // teardown: nothing to do on failure
  g_boot_listener = nullptr;
  // Another board may have been installed since; its pointer must stay.
  if (g_board == this) g_board = nullptr;
}

void Board::SetBootListener(BootListener listener) { g_boot_listener = std::move(listener); }

// The pointer belongs to drives_. A removed drive gives null.
host::Drive *Board::Drive(const std::string &name) {
  for (auto &[n, d] : drives_)
    if (n == name) return d.get();
  return nullptr;
}

// The loader is recognised by its address, so it must be a reference from BoardBootLoaders; a copy
// gives an empty path. The same goes for any call before Install.
std::vector<uint8_t> Board::BootFilePath(const BootLoader &loader) const {
  const auto &loaders = BoardBootLoaders();
  for (size_t i = 0; i < loaders.size() && i < boot_paths_.size(); ++i)
    if (&loaders[i] == &loader) return boot_paths_[i];
  return {};
}

// Creates all drives first, takes the boot paths from them, and only then drops the removed ones,
// so that a removed drive still has a path for its boot option. Controllers and passwords follow
// for the drives that remain.
void Board::InstallDrives() {
  std::filesystem::create_directories(options_.state_dir);
  auto folder = [&](const char *name) {
    std::filesystem::path p = options_.state_dir / name;
    std::filesystem::create_directories(p);
    return p;
  };
  for (const char *name : kDriveNames) {
    host::DriveOptions o;
    if (std::strcmp(name, "nvme") == 0) {
      o.kind = host::DriveKind::Nvme;
      o.port = 1;
      o.partitions = {{.blocks = 204800, .folder = folder("nvme-esp"), .type = host::kEfiSystemPartitionType},
                      {.blocks = 1u << 20, .folder = {}}};
    } else if (std::strcmp(name, "sata") == 0) {
      o.kind = host::DriveKind::Sata;
      o.port = 0;
      o.partitions = {{.blocks = 204800, .folder = folder("sata-esp"), .type = host::kEfiSystemPartitionType}};
    } else {
      o.kind = host::DriveKind::Usb;
      o.port = 3;
      o.blocks = 1u << 16;
      o.whole_disk_folder = folder("usb");
    }
    drives_.emplace_back(name, std::make_unique<host::Drive>(machine_.platform(), o));
  }
  const auto &loaders = BoardBootLoaders();
  boot_paths_.assign(loaders.size(), {});
  for (size_t i = 0; i < loaders.size(); ++i) {
    host::Drive *drive = Drive(loaders[i].drive);
    // A drive without partitions, such as the USB stick, has its file system on the whole disk;
    // the others use their first partition.
    size_t fs = drive->PartitionCount() == 0 ? host::Drive::kWholeDisk : 0;
    // Hard-disk options name their partition alone (the short form a boot
    // manager writes for a disk); the removable stick keeps its whole path.
    boot_paths_[i] = fs == host::Drive::kWholeDisk ? drive->FilePath(fs, loaders[i].file).bytes()
                                                   : drive->ShortFormPath(fs, loaders[i].file).bytes();
    // Comes after the path was recorded, so only the loader file is left out.
    if (options_.removed_drives.count(loaders[i].drive) != 0) continue;
    host::HostImage image;
    image.name = "loader-" + loaders[i].drive;
    image.entry = kLoaderEntries[i];
    // The file is still on the drive, but loading it is answered with a security violation.
    if (options_.refused_loaders.count(loaders[i].drive) != 0) image.load_status = EFI_SECURITY_VIOLATION;
    drive->PutImage(fs, loaders[i].file, image);
  }
  // A removed drive is gone before the driver starts; its options stay.
  for (auto it = drives_.begin(); it != drives_.end();) {
    if (options_.removed_drives.count(it->first) != 0)
      it = drives_.erase(it);
    else
      ++it;
  }
  // Each drive's controller with the drive's identity: Disk Info, the
  // controller's PCI I/O and its driver's names.
  for (auto &[name, drive] : drives_) {
    const DriveModel &model = BoardDriveModel(name);
    host::DriveIdentity identity;
    identity.model = model.model;
    identity.serial = model.serial;
    identity.pci_id = model.pci_id;
    identity.channel = model.channel;
    controllers_.push_back(std::make_unique<host::StorageController>(machine_.platform(), *drive, model.kind, identity));
    auto locked = options_.locked_drives.find(name);
    if (locked == options_.locked_drives.end()) continue;
    // Asking for a password on another kind of drive is an error in the options, so it throws
    // instead of being ignored.
    if (model.kind != host::DriveKind::Sata) throw std::invalid_argument("only an ATA drive can be locked: " + name);
    // The drive takes passwords as the firmware sends them, upper-cased.
    std::string password = locked->second;
    // The cast is needed because toupper is undefined for negative char values. A password "abc1"
    // is stored as "ABC1".
    for (char &c : password) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SecuredDrive secured{drive->DiskHandle(), std::string(model.model), std::make_unique<host::AtaSecurityDrive>()};
    // ATA model names fill 40 characters padded with blanks: "SimStor H7 1TB" has 14 and gets 26
    // more.
    secured.model.resize(40, ' ');
    secured.security->SetUserPassword(password);
    // An ATA password takes effect at power-on, so this follows SetUserPassword for the drive to
    // come up locked.
    secured.security->PowerOn();
    // The gate keeps the security object's own address. That stays the same when the unique_ptr
    // moves into secured_ below, while a reference to the local variable would dangle.
    host::AtaSecurityDrive *security = secured.security.get();
    drive->SetAccessGate([security] { return !security->Locked(); });
    secured_.push_back(std::move(secured));
    // Set after the move, so that DeviceRecord points into the string that secured_ keeps and not
    // into the local one.
    secured_.back().security->Protocol()->DeviceRecord = secured_.back().model.data();
    EFI_HANDLE handle = drive->DiskHandle();
    if (EFI_ERROR(secured_.back().security->Install(machine_.BootServices(), &handle)))
      throw std::runtime_error("cannot install a drive's security protocol");
  }
}

void Board::InstallLegacyBios() {
  legacy_bios_ = std::make_unique<host::LegacyBios>(machine_.hardware());
  std::vector<host::BbsEntrySpec> table;
  for (const LegacyDevice &d : BoardLegacyDevices()) {
    host::BbsEntrySpec e;
    e.device_type = d.device_type;
    e.description = d.description;
    table.push_back(e);
  }
  legacy_bios_->SetBbsTable(table);
  // The SATA disk as the compatibility module sees it: channel 0's master.
  HDD_INFO channel{};
  host::SetIdentifyModel(channel, 0, BoardDriveModel("sata").model, 0x000E);
  host::SetIdentifyModel(channel, 1, "", 0xFFFF);
  legacy_bios_->SetHddInfo({channel});
  EFI_SYSTEM_TABLE *st = machine_.SystemTable();
  host::LegacyBios *bios = legacy_bios_.get();
  // The hook captures the system table pointer by value and no Board, and reports through the same
  // listener as the UEFI loaders.
  bios->SetBootHook([st](const host::LegacyBootCall &call) {
    // The device the Legacy BIOS starts: the one of the highest priority.
    size_t first = call.priorities.size();
    // The lowest number is the highest priority, and the earlier device wins a tie. Values from
    // BBS_DO_NOT_BOOT_FROM up are markers and not ranks. Priorities 2, 0, BBS_IGNORE_ENTRY, 1
    // choose index 1, the SATA disk.
    for (size_t i = 0; i < call.priorities.size(); ++i)
      if (call.priorities[i] < BBS_DO_NOT_BOOT_FROM && (first == call.priorities.size() || call.priorities[i] < call.priorities[first]))
        first = i;
    BootEvent event;
    event.legacy = true;
    std::vector<uint8_t> current = ReadVariable(st, u"BootCurrent", EFI_GLOBAL_VARIABLE);
    if (current.size() == 2) event.option = static_cast<uint16_t>(current[0] | current[1] << 8);
    // When no device could be chosen, the index equals the number of priorities. This test keeps
    // it from reading past the list, and the description stays empty.
    if (first < BoardLegacyDevices().size()) {
      const char *d = BoardLegacyDevices()[first].description;
      event.description.assign(d, d + std::strlen(d));
    }
    if (!call.device_path.empty()) {
      auto text = host::TextOfDevicePath(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(call.device_path.data()));
      if (text) event.device_path = *text;
    }
    if (g_boot_listener) g_boot_listener(event);
  });
  // A legacy boot reports failure to its caller and does not throw OsStarted, so control returns
  // to the firmware.
  bios->boot_status = EFI_NOT_FOUND;
  if (EFI_ERROR(legacy_bios_->Install(machine_.BootServices()))) throw std::runtime_error("cannot install the Legacy BIOS");
}

void Board::InstallHardwareMonitor() {
  host::SimulatedHardware *hardware = machine_.hardware();
  if (hardware == nullptr) return;  // a machine without the register map has no chip either
  hwm_ = std::make_unique<host::SimulatedHwmChip>(*hardware);
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(hwm_->Install(machine_.BootServices(), &handle))) throw std::runtime_error("cannot install the hardware monitor");
}

void Board::Install() {
  g_board = this;
  EFI_BOOT_SERVICES *bs = machine_.BootServices();
  // Unicode Collation and Device Path To Text come with the machine.
  if (machine_.unicode_collation() == nullptr) machine_.AttachUnicodeCollation();
  if (machine_.device_path_to_text() == nullptr) machine_.AttachDevicePathToText();
  if (machine_.text_input() != nullptr)
    key_code_ = std::make_unique<host::KeyCodeOnConsole>(host::AttachKeyCode(machine_, *machine_.text_input()));
  host::HiiDatabase *hii = machine_.hii_database();
  for (const BuiltFormSet &set : form_sets_) {
    EFI_HANDLE driver = NewDriverHandle(bs, set.def.guid, g_driver_paths);
    EFI_HII_HANDLE hii_handle = nullptr;
    // Without an HII database nothing is published, but a null handle is still stored below, so
    // the driver and HII handle lists keep the same positions as form_sets_.
    if (hii != nullptr &&
        hii->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(set.package_list.data()), driver, &hii_handle) !=
            EFI_SUCCESS)
      throw std::runtime_error("cannot publish a board form set");
    form_set_drivers_.push_back(driver);
    hii_handles_.push_back(hii_handle);
  }
  InstallDrives();
  InstallLegacyBios();
  InstallHardwareMonitor();
  logos_ = InstallBoardLogos(bs);
  fonts_ = InstallBoardFonts(bs);
  if (EFI_ERROR(InstallBoardHash(bs))) throw std::runtime_error("cannot install the board's hash service");
}

std::vector<host::Variable> Board::DefaultVariables() const {
  std::vector<host::Variable> v;
  v.push_back({u"Setup", kSetupGuid, kNvBsRt, SetupDefaults(false)});
  std::vector<uint8_t> record(kEngineRecordSize, 0);
  v.push_back({u"KELLUMSetup", kEngineRecordGuid, kNvBs, record});
  v.push_back({u"SecureBootSetup", kSecureBootSetupGuid, kNvBsRt, {0}});
  v.push_back({u"Wirl", kSetupGuid, kNvBsRt, WirlDefaults()});
  v.push_back({u"WirlConfig", kSetupGuid, kNvBsRt, WirlConfigDefaults()});
  // No header is treated as DC in automatic mode; no calibration was made
  // yet ("FanCalibrateData" and "FanCalibrateFlag" come with one).
  v.push_back({u"SetupHWMFeatures", kSetupGuid, kNvBsRt, std::vector<uint8_t>(7, 0)});
  // Three seconds as the two-byte value that UEFI defines: 03 00.
  v.push_back({u"Timeout", EFI_GLOBAL_VARIABLE, kNvBsRt, ValueBytes(3, 2)});
  v.push_back({u"PlatformLang", EFI_GLOBAL_VARIABLE, kNvBsRt, Ascii("en-US")});
  // Volatile, unlike PlatformLang: the supported languages are the firmware's to state at each
  // boot, while the chosen one is kept.
  v.push_back({u"PlatformLangCodes", EFI_GLOBAL_VARIABLE, kBsRt, Ascii("en-US;fr-FR")});
  std::vector<uint8_t> order;
  const auto &loaders = BoardBootLoaders();
  for (size_t i = 0; i < loaders.size(); ++i) {
    // Before Install there are no paths, and then the UEFI options are left out of both the
    // variables and the boot order.
    if (i >= boot_paths_.size() || boot_paths_[i].empty()) continue;
    v.push_back({OptionName(loaders[i].option), EFI_GLOBAL_VARIABLE, kNvBsRt, LoadOption(loaders[i].description, boot_paths_[i])});
    order.push_back(static_cast<uint8_t>(loaders[i].option));
    order.push_back(static_cast<uint8_t>(loaders[i].option >> 8));
  }
  // The legacy groups: a BBS device-path node of the group's device type.
  for (const LegacyGroupOption &g : BoardLegacyOptions()) {
    host::DevicePath bbs;
    // The node's body is the device type in two bytes, two bytes of status flags and an empty
    // description, which is a single zero.
    uint8_t body[5] = {static_cast<uint8_t>(g.device_type), static_cast<uint8_t>(g.device_type >> 8), 0, 0, 0};
    bbs.Node(BBS_DEVICE_PATH, BBS_BBS_DP, body, sizeof(body));
    v.push_back({OptionName(g.option), EFI_GLOBAL_VARIABLE, kNvBsRt, LoadOption(g.description, bbs.bytes())});
    order.push_back(static_cast<uint8_t>(g.option));
    order.push_back(static_cast<uint8_t>(g.option >> 8));
  }
  // The UEFI loaders come first and the legacy groups after them: 1, 2, 3, then 4 to 7, each as
  // two bytes with the low one first.
  v.push_back({u"BootOrder", EFI_GLOBAL_VARIABLE, kNvBsRt, order});
  // LegacyDevOrder as the compatibility module leaves it: one group per
  // device type with its BBS indices.
  std::vector<uint8_t> legacy_order;
  for (const LegacyGroupOption &g : BoardLegacyOptions()) {
    std::vector<uint16_t> members;
    for (size_t i = 0; i < BoardLegacyDevices().size(); ++i)
      if (BoardLegacyDevices()[i].device_type == g.device_type) members.push_back(static_cast<uint16_t>(i));
    const uint32_t type = g.device_type;
    for (int b = 0; b < 4; ++b) legacy_order.push_back(static_cast<uint8_t>(type >> (8 * b)));
    // The length counts its own two bytes and the indices, but not the type before it. One device
    // gives 4, so the hard-drive group is 02 00 00 00, 04 00, 01 00. A group without devices would
    // have length 2.
    const uint16_t length = static_cast<uint16_t>(2 + 2 * members.size());
    legacy_order.push_back(static_cast<uint8_t>(length));
    legacy_order.push_back(static_cast<uint8_t>(length >> 8));
    for (uint16_t m : members) {
      legacy_order.push_back(static_cast<uint8_t>(m));
      legacy_order.push_back(static_cast<uint8_t>(m >> 8));
    }
  }
  v.push_back({u"LegacyDevOrder", kLegacyDevOrderGuid, kNvBsRt, legacy_order});
  v.push_back({u"StdDefaults", DEFAULTS_VARIABLE_GUID, kNvBsRt, DefaultsImage(false)});
  v.push_back({u"MfgDefaults", DEFAULTS_VARIABLE_GUID, kNvBsRt, DefaultsImage(true)});
  AddSecureBootKeys(v);
  return v;
}

size_t Board::WriteMissingDefaults(host::VariableStore &store) const {
  size_t written = 0;
  for (const host::Variable &var : DefaultVariables()) {
    // A variable that exists is kept whatever its value, so settings from an earlier run survive.
    // The returned count covers only the added ones.
    if (store.Find(var.name, var.guid) != nullptr) continue;
    store.SetRaw(var.name, var.guid, var.attributes, var.data);
    ++written;
  }
  return written;
}

// Call it after Install, so that the driver finds the drives, form sets and protocols when its
// entry point runs. The setup data travels as a firmware-volume section beside the driver's own
// string packages.
EFI_STATUS Board::StartDriver() {
  host::DriverImageOptions image;
  image.package_list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(DriverHiiPackageList);
  image.sections = {host::FvSection{EFI_SECTION_FREEFORM_SUBTYPE_GUID, setupdata::BuildSetupDataSectionData(BoardSetupData(form_sets_))}};
  return machine_.StartDriver(SetupDriverEntry, image);
}

}  // namespace sim
