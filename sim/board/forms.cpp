#include "sim/board/forms.h"

#include <map>
#include <stdexcept>

#include "engine/store/setup_data.h"
#include "sim/board/board_layout.h"
#include "sim/board/fan_settings.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/ifr.h"

namespace sim {

namespace {

// Varstores every form set declares: id, variable and size.
struct VarStoreDef {
  EFI_VARSTORE_ID id;
  uint32_t var;
  EFI_GUID guid;
  uint16_t size;
  const char *name;
};

const VarStoreDef kVarStores[] = {
    {1, var::kSetup, kSetupGuid, kSetupSize, "Setup"},
    {2, var::kLanguage, EFI_GLOBAL_VARIABLE, 6, "PlatformLang"},
    {3, var::kTimeout, EFI_GLOBAL_VARIABLE, 2, "Timeout"},
    {4, var::kEngineRecord, kEngineRecordGuid, kEngineRecordSize, "KELLUMSetup"},
    {5, var::kSecureBootSetup, kSecureBootSetupGuid, 1, "SecureBootSetup"},
    // The boot order's first positions (the engine keeps the order itself).
    {6, var::kBootOrder, EFI_GLOBAL_VARIABLE, 6, "BootOrder"},
    {7, var::kWirl, kSetupGuid, kWirlSize, "Wirl"},
    {8, var::kWirlConfig, kSetupGuid, kWirlConfigSize, "WirlConfig"},
};

EFI_VARSTORE_ID VarStoreOf(uint32_t var) {
  for (const VarStoreDef &v : kVarStores)
    if (v.var == var) return v.id;
  throw std::logic_error("board form item names a variable without a varstore");
}

const std::vector<Choice> kOnOff = {{u"Disabled", 0}, {u"Enabled", 1}};
const std::vector<Choice> kAutoOnOff = {{u"Disabled", 0}, {u"Enabled", 1}, {u"Auto", 2}};

Item OneOf(std::u16string prompt, std::u16string help, uint32_t var, uint16_t offset, std::vector<Choice> choices,
           uint64_t std_default, uint64_t mfg_default, uint8_t width = 1) {
  Item i;
  i.kind = ItemKind::OneOf;
  i.prompt = std::move(prompt);
  i.help = std::move(help);
  i.var = var;
  i.offset = offset;
  i.width = width;
  i.choices = std::move(choices);
  i.std_default = std_default;
  i.mfg_default = mfg_default;
  return i;
}

Item SetupOneOf(std::u16string prompt, std::u16string help, uint16_t offset, std::vector<Choice> choices, uint64_t std_default,
                uint64_t mfg_default) {
  return OneOf(std::move(prompt), std::move(help), var::kSetup, offset, std::move(choices), std_default, mfg_default);
}

Item CheckBox(std::u16string prompt, std::u16string help, uint16_t offset, bool std_default, bool mfg_default) {
  Item i;
  i.kind = ItemKind::CheckBox;
  i.prompt = std::move(prompt);
  i.help = std::move(help);
  i.var = var::kSetup;
  i.offset = offset;
  i.std_default = std_default;
  i.mfg_default = mfg_default;
  return i;
}

Item Text(std::u16string prompt, std::u16string value) {
  Item i;
  i.kind = ItemKind::Text;
  i.prompt = std::move(prompt);
  i.text_two = std::move(value);
  return i;
}

Item Subtitle(std::u16string prompt) {
  Item i;
  i.kind = ItemKind::Subtitle;
  i.prompt = std::move(prompt);
  return i;
}

Item Ref(std::u16string prompt, std::u16string help, uint16_t form) {
  Item i;
  i.kind = ItemKind::Ref;
  i.prompt = std::move(prompt);
  i.help = std::move(help);
  i.target_form = form;
  return i;
}

Item Password(std::u16string prompt, std::u16string help, uint16_t offset) {
  Item i;
  i.kind = ItemKind::Password;
  i.prompt = std::move(prompt);
  i.help = std::move(help);
  i.var = var::kEngineRecord;
  i.offset = offset;
  i.width = kPasswordChars;
  return i;
}

Item DateOrTime(ItemKind kind, std::u16string prompt, std::u16string help) {
  Item i;
  i.kind = kind;
  i.prompt = std::move(prompt);
  i.help = std::move(help);
  return i;
}

std::vector<FormSetDef> MakeFormSets() {
  std::vector<FormSetDef> sets;

  FormSetDef main{kMainFormSetGuid, u"Main", u"System information, date, time and language", 1, 0, {}};
  // The main page has the form id the boot flow opens setup on.
  main.forms.push_back({0x2714, u"Main",
                        {Subtitle(u"System Information"),
                         Text(u"BIOS Version", u"SIM-DESK 1.00"),
                         Text(u"Board Model", u"Simulated Desktop Board"),
                         Text(u"Processor", u"Simulated 8-Core Processor @ 3.60GHz"),
                         Text(u"Total Memory", u"16384 MB"),
                         DateOrTime(ItemKind::Date, u"System Date", u"Set the date. Use Tab to switch between date elements."),
                         DateOrTime(ItemKind::Time, u"System Time", u"Set the time. Use Tab to switch between time elements."),
                         OneOf(u"System Language", u"Choose the system default language", var::kLanguage, 0,
                               {{u"English", 0}, {u"Francais", 1}}, 0, 0, 2)}});
  sets.push_back(main);

  FormSetDef adv{kAdvancedFormSetGuid, u"Advanced", u"Processor, onboard devices, storage, USB and network settings", 1, 1, {}};
  adv.forms.push_back({0x10, u"Advanced",
                       {Ref(u"CPU Configuration", u"Processor settings", 0x11),
                        Ref(u"Onboard Devices Configuration", u"Audio, LAN and serial port", 0x12),
                        Ref(u"Storage Configuration", u"SATA and NVMe settings", 0x13),
                        Ref(u"USB Configuration", u"USB settings", 0x14),
                        Ref(u"Network Stack Configuration", u"UEFI network stack", 0x15),
                        Ref(u"Hardware Monitor", u"Fan control of the CPU and chassis fan headers", kHardwareMonitorForm)}});
  adv.forms.push_back({0x11, u"CPU Configuration",
                       {SetupOneOf(u"SVM Mode", u"Processor virtualization", setup::kSvmMode, kOnOff, 1, 1),
                        SetupOneOf(u"Core Performance Boost", u"Higher clocks when power allows", setup::kCoreBoost,
                                   {{u"Disabled", 0}, {u"Auto", 1}}, 1, 1),
                        SetupOneOf(u"Global C-state Control", u"Processor idle states", setup::kGlobalCState, kAutoOnOff, 2, 2)}});
  adv.forms.push_back({0x12, u"Onboard Devices Configuration",
                       {CheckBox(u"HD Audio Controller", u"Onboard audio", setup::kHdAudio, true, true),
                        CheckBox(u"Onboard LAN", u"Onboard network controller", setup::kOnboardLan, true, true),
                        SetupOneOf(u"Serial Port", u"Onboard serial port", setup::kSerialPort, kOnOff, 0, 1)}});
  adv.forms.push_back({0x13, u"Storage Configuration",
                       {SetupOneOf(u"SATA Mode", u"Mode of the SATA controller", setup::kSataMode, {{u"AHCI", 0}, {u"RAID", 1}}, 0, 0),
                        CheckBox(u"SATA Hot Plug", u"Hot plug on the SATA ports", setup::kSataHotPlug, false, false),
                        CheckBox(u"NVMe RAID mode", u"RAID over NVMe drives", setup::kNvmeRaid, false, false)}});
  adv.forms.push_back({0x14, u"USB Configuration",
                       {SetupOneOf(u"Legacy USB Support", u"USB keyboards and drives before the OS starts", setup::kLegacyUsb,
                                   kAutoOnOff, 1, 1),
                        CheckBox(u"XHCI Hand-off", u"Hand the USB controller to the OS", setup::kXhciHandOff, true, true),
                        CheckBox(u"USB Mass Storage Driver Support", u"USB drives in firmware", setup::kUsbMassStorage, true, true)}});
  adv.forms.push_back({0x15, u"Network Stack Configuration",
                       {SetupOneOf(u"Network Stack", u"The UEFI network stack", setup::kNetworkStack, kOnOff, 0, 1),
                        SetupOneOf(u"Ipv4 PXE Support", u"Network boot over IPv4", setup::kIpv4Pxe, kOnOff, 0, 1),
                        SetupOneOf(u"Ipv6 PXE Support", u"Network boot over IPv6", setup::kIpv6Pxe, kOnOff, 0, 0)}});
  adv.forms.push_back(HardwareMonitorForm());
  sets.push_back(adv);

  FormSetDef boot{kBootFormSetGuid, u"Boot", u"Boot options, fast boot, CSM and boot priorities", 1, 2, {}};
  Item timeout;
  timeout.kind = ItemKind::Numeric;
  timeout.prompt = u"Setup Prompt Timeout";
  timeout.help = u"Seconds to wait for the setup key; 65535 waits for ever";
  timeout.var = var::kTimeout;
  timeout.width = 2;
  timeout.min = 0;
  timeout.max = 65535;
  timeout.step = 1;
  timeout.std_default = 3;
  timeout.mfg_default = 3;
  boot.forms.push_back({0x20, u"Boot",
                        {Subtitle(u"Boot Configuration"), timeout,
                         SetupOneOf(u"Bootup NumLock State", u"NumLock after power-on", setup::kNumLock, {{u"Off", 0}, {u"On", 1}}, 1, 1),
                         CheckBox(u"Fast Boot", u"Skip device initialisation where possible", setup::kFastBoot, false, false),
                         OneOf(u"Full Screen Logo Show", u"Logo at power-on in place of the text screen", var::kEngineRecord,
                               kQuietBootOffset, {{u"Disabled", 0}, {u"Enabled", 1}, {u"Enabled, preferred mode", 2}}, 0, 0),
                         SetupOneOf(u"Launch CSM", u"Compatibility support for legacy boot", setup::kCsmChoice,
                                    {{u"Auto", 0}, {u"Enabled", 1}, {u"Disabled", 2}}, 0, 0),
                         Subtitle(u"Boot Option Priorities")}});
  // The first three positions of BootOrder, one option per board loader.
  std::vector<Choice> loaders = {{u"UEFI OS (NVMe SSD)", 1}, {u"UEFI OS (SATA HDD)", 2}, {u"UEFI: USB Stick", 3}};
  for (uint16_t position = 0; position < 3; ++position)
    boot.forms.back().items.push_back(OneOf(u"Boot Option #" + std::u16string(1, static_cast<char16_t>(u'1' + position)),
                                            u"The boot option at this place of the boot order", var::kBootOrder,
                                            static_cast<uint16_t>(2 * position), loaders, position + 1u, position + 1u, 2));
  sets.push_back(boot);

  FormSetDef security{kSecurityFormSetGuid, u"Security", u"Passwords, secure boot and the security device", 1, 3, {}};
  security.forms.push_back({0x30, u"Security",
                            {Password(u"Administrator Password", u"Set the administrator password", kAdminPasswordOffset),
                             Password(u"User Password", u"Set the user password", kUserPasswordOffset),
                             OneOf(u"Secure Boot", u"Secure boot of signed images", var::kSecureBootSetup, 0, kOnOff, 0, 0),
                             SetupOneOf(u"Security Device Support", u"The TPM", setup::kSecurityDevice, kOnOff, 1, 1),
                             SetupOneOf(u"TPM Device Selection", u"Firmware or discrete TPM", setup::kTpmDevice,
                                        {{u"Firmware TPM", 0}, {u"Discrete TPM", 1}}, 0, 0)}});
  sets.push_back(security);

  FormSetDef tool{kToolFormSetGuid, u"Tool", u"Firmware tools", 1, 4, {}};
  tool.forms.push_back({0x40, u"Tool", {Text(u"Flash Tool", u"Update the firmware from a USB drive"),
                                        Text(u"Board Profiles", u"Save and load settings profiles")}});
  sets.push_back(tool);

  FormSetDef exit{kExitFormSetGuid, u"Exit", u"Save, discard and defaults", 1, 5, {}};
  exit.forms.push_back({0x50, u"Exit", {Text(u"Save Changes and Reset", u""), Text(u"Discard Changes and Exit", u""),
                                        Text(u"Load Optimized Defaults", u"")}});
  sets.push_back(exit);
  return sets;
}

uint16_t ControlType(ItemKind kind) {
  switch (kind) {
    case ItemKind::OneOf:
    case ItemKind::CheckBox: return CONTROL_TYPE_ONE_OF;
    case ItemKind::Numeric: return CONTROL_TYPE_NUMERIC;
    case ItemKind::Password: return CONTROL_TYPE_PASSWORD;
    case ItemKind::Date: return CONTROL_TYPE_DATE;
    case ItemKind::Time: return CONTROL_TYPE_TIME;
    case ItemKind::Text: return CONTROL_TYPE_TEXT;
    case ItemKind::Ref: return CONTROL_TYPE_REF;
    case ItemKind::Subtitle: return CONTROL_TYPE_SUBTITLE;
  }
  return CONTROL_TYPE_NONE;
}

UINT8 NumericSize(uint8_t width) {
  switch (width) {
    case 1: return EFI_IFR_NUMERIC_SIZE_1;
    case 2: return EFI_IFR_NUMERIC_SIZE_2;
    case 4: return EFI_IFR_NUMERIC_SIZE_4;
    default: return EFI_IFR_NUMERIC_SIZE_8;
  }
}

ifr::Value TypedValue(uint64_t v, uint8_t width) {
  switch (width) {
    case 1: return ifr::Value::U8(static_cast<uint8_t>(v));
    case 2: return ifr::Value::U16(static_cast<uint16_t>(v));
    case 4: return ifr::Value::U32(static_cast<uint32_t>(v));
    default: return ifr::Value::U64(v);
  }
}

// Writes one item and returns its stored control (without page placement).
setupdata::ControlDesc WriteItem(ifr::Builder &b, const Item &item, EFI_QUESTION_ID qid, uint16_t position) {
  setupdata::ControlDesc c;
  c.Type = ControlType(item.kind);
  c.Flags = CONTROL_FLAG_PARSED;  // a stored control is in use
  c.PositionKey = position;
  c.VariableIndex = item.var;
  c.DataSize = StoredWidth(item);
  if (c.DataSize != 0) {
    c.StdDefault = ValueBytes(item.std_default, c.DataSize);
    c.MfgDefault = ValueBytes(item.mfg_default, c.DataSize);
  }
  EFI_STRING_ID prompt = b.Str(item.prompt);
  EFI_STRING_ID help = item.help.empty() ? 0 : b.Str(item.help);
  c.PromptToken = prompt;
  c.HelpToken = help;
  c.OpcodeOffset = 4 + b.Mark();  // the form package's header precedes the IFR
  ifr::Question q{.prompt = prompt, .help = help, .id = qid, .flags = item.flags};
  if (c.DataSize != 0) {
    q.varStore = VarStoreOf(item.var);
    q.varOffset = item.offset;
    c.QuestionId = qid;
  }
  switch (item.kind) {
    case ItemKind::OneOf:
      b.OneOf(q, NumericSize(item.width), [&] {
        for (const Choice &ch : item.choices) {
          UINT8 flags = 0;
          if (ch.value == item.std_default) flags |= EFI_IFR_OPTION_DEFAULT;
          if (ch.value == item.mfg_default) flags |= EFI_IFR_OPTION_DEFAULT_MFG;
          b.Option(b.Str(ch.text), TypedValue(ch.value, item.width), flags);
        }
      });
      break;
    case ItemKind::CheckBox:
      b.CheckBox(q, static_cast<UINT8>((item.std_default ? EFI_IFR_CHECKBOX_DEFAULT : 0) |
                                       (item.mfg_default ? EFI_IFR_CHECKBOX_DEFAULT_MFG : 0)));
      break;
    case ItemKind::Numeric:
      // The board's numbers are counts and seconds: unsigned decimal (a
      // numeric's display flags of 0 mean signed, which would read 65535 in
      // two bytes as -1 and refuse every value).
      b.Numeric(q, NumericSize(item.width) | EFI_IFR_DISPLAY_UINT_DEC, item.min, item.max, item.step, [&] {
        b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, TypedValue(item.std_default, item.width));
        b.Default(EFI_HII_DEFAULT_CLASS_MANUFACTURING, TypedValue(item.mfg_default, item.width));
      });
      break;
    case ItemKind::Password: b.Password(q, 0, item.width); break;
    case ItemKind::Date:
      c.QuestionId = qid;
      b.Date(q, QF_DATE_STORAGE_TIME);
      break;
    case ItemKind::Time:
      c.QuestionId = qid;
      b.Time(q, QF_TIME_STORAGE_TIME);
      break;
    case ItemKind::Text: b.Text(prompt, help, b.Str(item.text_two)); break;
    case ItemKind::Ref:
      c.QuestionId = qid;
      b.Ref(q, item.target_form);
      break;
    case ItemKind::Subtitle: b.Subtitle(prompt, help); break;
  }
  return c;
}

}  // namespace

std::vector<uint8_t> ValueBytes(uint64_t value, size_t width) {
  std::vector<uint8_t> out(width, 0);
  for (size_t i = 0; i < width && i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  return out;
}

uint16_t StoredWidth(const Item &item) {
  switch (item.kind) {
    case ItemKind::OneOf:
    case ItemKind::Numeric: return item.width;
    case ItemKind::CheckBox: return 1;
    case ItemKind::Password: return static_cast<uint16_t>(2 * item.width);
    default: return 0;
  }
}

const std::vector<FormSetDef> &BoardFormSets() {
  static const std::vector<FormSetDef> sets = MakeFormSets();
  return sets;
}

std::vector<BuiltFormSet> BuildBoardFormSets() {
  std::vector<BuiltFormSet> out;
  for (const FormSetDef &def : BoardFormSets()) {
    BuiltFormSet built;
    built.def = def;
    ifr::Builder b;
    EFI_QUESTION_ID next_qid = 0x100;
    b.FormSet(def.guid, b.Str(def.title), b.Str(def.help), [&] {
      b.Class(def.form_set_class);
      b.SubClass(def.sub_class);
      b.DefaultStore(b.Str(u"Standard Defaults"), EFI_HII_DEFAULT_CLASS_STANDARD);
      b.DefaultStore(b.Str(u"Manufacturing Defaults"), EFI_HII_DEFAULT_CLASS_MANUFACTURING);
      for (const VarStoreDef &v : kVarStores) b.VarStore(v.guid, v.id, v.size, v.name);
      std::map<uint16_t, uint16_t> parent;  // form id -> the form that refers to it
      for (const Form &f : def.forms)
        for (const Item &i : f.items)
          if (i.kind == ItemKind::Ref) parent[i.target_form] = f.id;
      for (const Form &f : def.forms) {
        setupdata::PageDesc page;
        page.FormId = f.id;
        std::vector<uint16_t> targets;
        page.TitleToken = b.Str(f.title);
        b.Form(f.id, page.TitleToken, [&] {
          uint16_t position = 0;
          for (const Item &i : f.items) {
            page.Controls.push_back(WriteItem(b, i, next_qid++, position++));
            targets.push_back(i.kind == ItemKind::Ref ? i.target_form : 0);
          }
        });
        built.pages.push_back(page);
        built.page_form_ids.push_back(f.id);
        built.parent_form_ids.push_back(parent.count(f.id) ? parent[f.id] : 0);
        built.control_targets.push_back(targets);
      }
    });
    built.package_list = b.PackageList();
    built.form_package_length = static_cast<uint32_t>(b.FormPackage().size());
    out.push_back(std::move(built));
  }
  return out;
}

}  // namespace sim
