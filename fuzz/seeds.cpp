// Writes the seed corpus of every fuzz target with the project's own
// builders: `fuzz_seeds DIR` fills DIR/<target>/ (the committed corpus is
// fuzz/corpus). Seeds are few and small: each shows the target one shape of
// well-formed input to start from.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "expr_frame.h"
#include "fuzz_host.h"
#include "platform/hii/config_string.h"
#include "platform/boot/crc32.h"
#include "tools/ovmfcheck/ovmf_vars.h"
#include "platform/boot/device_path_builder.h"
#include "platform/runtime/nvram_file.h"
#include "platform/devices/user_profile/user_profile.h"
#include "gui/pages/features/image_search.h"
#include "tools/capsule/capsule_image.h"
#include "tools/hiipack/hiipack.h"
#include "tools/ifrbuilder/ifrbuilder.h"

using fuzzhost::Bytes;
using fuzzhost::JoinParts;
using testcommon::LoadOption;
using testcommon::U16s;

namespace {

// Collects hand-made inputs in memory and writes them out as files once all of them exist. Each
// builder function below composes byte strings and hands them to Seed, which files them in this
// map under the target's name. After the last builder, main walks the map and makes a folder for
// each target. A seed's place in its vector becomes its file number, so moving a Seed call within
// a builder renames files, while appending one leaves the earlier names alone.
std::map<std::string, std::vector<Bytes>> gSeeds;

// The first seed of a target creates its entry, so a misspelt name silently makes a new folder.
// Equal seeds are kept as separate files.
void Seed(const std::string &target, Bytes bytes) { gSeeds[target].push_back(std::move(bytes)); }
// Copies by the view's length and not up to a zero, so a text may carry binary bytes when its view
// is built with an explicit size.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes Text(std::u16string_view s) { return Bytes(s.begin(), s.end()); }  // one byte a character (ASCII texts)
// No terminating zero is added: "Off" gives the six bytes 4F 00 66 00 66 00. A builder that needs
// the zero, such as EventLogs, appends it itself.
Bytes Utf16(std::u16string_view s) {  // two bytes a character, little-endian
  Bytes out;
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

host::DevicePath DiskPath() {
  host::DevicePath path;
  path.Acpi(0x0A0341D0, 0).Pci(0x1F, 2);
  // A hard-drive node: partition 1 of a GPT disk, 1 MiB at 2048.
  uint8_t hd[38] = {};
  // Offsets into hd start after the four-byte node header, which is why the array has 38 bytes for
  // a 42-byte node. Fields are little-endian: the 8 in hd[5] is the second byte of the start at
  // offset 4, hence 0x800. The signature at 20 to 35 stays zero.
  hd[0] = 1;
  hd[4] = 0x00;
  hd[5] = 0x08;  // start 0x800
  hd[13] = 0x10;  // size 0x100000
  hd[36] = 2;  // GPT
  hd[37] = 2;  // GUID signature
  path.Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, hd, sizeof(hd));
  path.File(u"\\EFI\\BOOT\\BOOTX64.EFI");
  return path;
}

// Device type 2 is also the type of the legacy group in BootOrders, so the "Legacy" option there
// has a group of its own kind.
host::DevicePath BbsPath() {
  uint8_t bbs[5] = {2, 0, 0, 0, 'H'};  // device type, status flags, description
  host::DevicePath path;
  path.Node(BBS_DEVICE_PATH, BBS_BBS_DP, bbs, sizeof(bbs));
  return path;
}

void LoadOptions() {
  Seed("load_option", LoadOption(1, u"Disk", DiskPath()));
  // Attributes 9 are the active bit (1) and the hidden bit (8) together.
  Seed("load_option", LoadOption(9, u"Hidden vendor", testcommon::VendorPath(3), {1, 2, 3, 4}));
  Seed("load_option", LoadOption(1, u"Legacy", BbsPath()));
}

void KeyOptions() {
  Bytes boot = LoadOption(1, u"Disk", DiskPath());
  // KeyData: one key, Ctrl; CRC (set by the target); Boot0001; F2.
  Bytes key = {0x00, 0x01, 0x00, 0x40, 0, 0, 0, 0, 0x01, 0x00, 0x0C, 0x00, 0x00, 0x00};
  Seed("key_option", JoinParts({key, boot, {1}}));
  // Two keys ('b' with Alt, scan 0), a lower-case second name.
  Bytes two = {0x00, 0x04, 0x00, 0x80, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 'b', 0x00, 0x00, 0x00, 'c', 0x00};
  // The first four bytes read as 0x80000400: the top two bits count 2 keys and bit 10 is Alt.
  // After the CRC and the option number, each key takes four bytes, the scan code and then the
  // character, so the count and the length agree: 4 + 4 + 2 + 2 * 4 = 18.
  Seed("key_option", JoinParts({two, boot, {3}}));
}

void BootOrders() {
  // Puts a kind byte and the little-endian number before the load option: option(0, 3, load)
  // starts 00 03 00. Numbers repeat across kinds, as 1 does below, so only the pair tells two
  // options apart.
  auto option = [](uint8_t kind, uint16_t number, const Bytes &load) {
    Bytes out = {kind, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
    out.insert(out.end(), load.begin(), load.end());
    return out;
  };
  // LegacyDevOrder: one group of type 2 with BBS indices 0 and 0x0101 (disabled).
  Bytes legacy = {2, 0, 0, 0, 6, 0, 0, 0, 1, 1};
  // The group's length 6 counts its own two bytes and two 16-bit indices, but not the four type
  // bytes before it. Option 4 is built although the first list, 3, 1, 2, does not name it.
  std::vector<Bytes> parts = {U16s({3, 1, 2}), legacy, U16s({1}), {0, 2, 0, 3, 0},
                              option(0, 1, LoadOption(1, u"Disk", DiskPath())),
                              option(0, 2, LoadOption(1, u"Legacy", BbsPath())),
                              option(0, 3, LoadOption(9, u"Hidden", testcommon::VendorPath(3))),
                              option(0, 4, LoadOption(0, u"Inactive", testcommon::VendorPath(4))),
                              option(1, 1, LoadOption(1, u"Driver", testcommon::VendorPath(5)))};
  Seed("boot_order", JoinParts(parts));
  // Replaces the fourth part by position, so a part inserted before it in the list above must move
  // this index too. All other parts are shared by both seeds.
  parts[3] = {1, 0, 0, 2, 0};  // the hand-over boot flow
  Seed("boot_order", JoinParts(parts));
}

// LegacyDevOrder, DisabledDevs, BootOrder and an edit: whole groups with a
// disabled slot, a DisabledDevs path of the fuzz target's controller, and the
// malformed shapes the group walk must stop at.
void LegacyDevOrders() {
  // Builds a well-formed group: group(2, {0xFF01, 3, 2}) gives type 02 00 00 00, length 08 00,
  // then 01 FF 03 00 02 00. The length is cut to one byte, so a group can hold at most 126 indices
  // (2 + 2 * 126 = 254); one more would wrap it to 0.
  auto group = [](uint32_t type, std::initializer_list<uint16_t> indices) {
    Bytes g = {uint8_t(type), 0, 0, 0, uint8_t(2 + 2 * indices.size()), 0};
    Bytes ids = U16s(indices);
    g.insert(g.end(), ids.begin(), ids.end());
    return g;
  };
  // Groups are glued with nothing between them, so a reader finds the next one only at 4 + length
  // bytes from the start of the last. That is what the broken lengths below put to the test.
  auto concat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  host::DevicePath disk;
  disk.Acpi(0x0A0341D0, 0).Pci(0x11, 0);
  uint8_t atapi[4] = {1, 0, 0, 0};
  disk.Node(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, atapi, sizeof(atapi));
  const Bytes devs = disk.bytes();
  const Bytes order = U16s({1, 2});
  const Bytes edit = U16s({6, 0xFFFF});
  // 0xFF01 is the disabled slot: the high byte 0xFF marks it and the low byte keeps index 1.
  Seed("legacy_dev_order", JoinParts({concat({group(2, {0xFF01, 3, 2}), group(1, {0})}), devs, order, edit}));
  // Here the second part, DisabledDevs, is empty although a slot is disabled.
  Seed("legacy_dev_order", JoinParts({concat({group(1, {0}), group(2, {5, 0xFF03})}), {}, order, U16s({14, 1})}));
  // Length 5 leaves three bytes after the length field: index 1 and half of another.
  Seed("legacy_dev_order", JoinParts({concat({group(1, {0}), {2, 0, 0, 0, 5, 0, 1, 0, 2}}), devs, order, edit}));  // odd length
  // The group claims 40 bytes, but only four are left, counting the length field itself.
  Seed("legacy_dev_order", JoinParts({concat({group(1, {0}), {2, 0, 0, 0, 40, 0, 1, 0}}), devs, order, edit}));  // past the end
  // A length of 0 does not even cover its own two bytes. The bad group stands first, so a whole
  // one still follows the place where the walk has to stop.
  Seed("legacy_dev_order", JoinParts({concat({{2, 0, 0, 0, 0, 0}, group(1, {0})}), devs, order, edit}));  // length 0
  // The six bytes start a node of type 2, subtype 1 whose length reads 0x00F0, 240 bytes.
  Seed("legacy_dev_order", JoinParts({group(2, {1, 3}), {2, 1, 0xF0, 0, 0, 0}, order, edit}));  // a path past the end
}

// Both page-model lists publish this form set GUID, and the second one's Ref3 names it again, so
// that link leads back into its own form set.
const EFI_GUID kSeedFormSet = {0x6f2e0040, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x40}};
const EFI_GUID kSeedStore = {0x6f2e0041, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x41}};

void PageModels() {
  {
    ifr::Builder b;
    b.FormSet(kSeedFormSet, b.Str(u"Main"), b.Str(u"Main settings"), [&] {
      b.DefaultStore(b.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
      // The controls below fill the 16 bytes without a gap: Mode at 0, Level at 1 and 2, Flag at
      // 3, and Name from 4 with up to 6 two-byte characters, ending at 15. A new stored control
      // needs a larger size here.
      b.VarStore(kSeedStore, 1, 16, "Setup");
      b.Form(1, b.Str(u"Main"), [&] {
        b.Subtitle(b.Str(u"Group"));
        b.OneOf({.prompt = b.Str(u"Mode"), .id = 0x100, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, [&] {
          b.Option(b.Str(u"Off"), ifr::Value::U8(0), EFI_IFR_OPTION_DEFAULT);
          b.Option(b.Str(u"On"), ifr::Value::U8(1));
        });
        // The condition is written first and governs what follows it in the scope. Mode defaults
        // to Off, which is 0, so with the defaults the condition holds and Level is suppressed.
        b.SuppressIf([&] {
          b.EqIdVal(0x100, 0);
          b.Numeric({.prompt = b.Str(u"Level"), .id = 0x101, .varStore = 1, .varOffset = 1}, EFI_IFR_NUMERIC_SIZE_2, 0, 100, 5);
        });
        b.CheckBox({.prompt = b.Str(u"Flag"), .id = 0x102, .varStore = 1, .varOffset = 3}, EFI_IFR_CHECKBOX_DEFAULT);
        b.String({.prompt = b.Str(u"Name"), .id = 0x103, .varStore = 1, .varOffset = 4}, 1, 6);
        b.Ref({.prompt = b.Str(u"More")}, 2);
      });
      b.Form(2, b.Str(u"More"), [&] {
        // The condition reads Flag, a question of the other form. Flag is checked by default, so
        // the text starts out grayed.
        b.GrayOutIf([&] {
          b.QuestionRef1(0x102);
          b.Text(b.Str(u"Gray when flagged"), b.Str(u"Help"), b.Str(u"Two"));
        });
        // Date and Time name no variable store, unlike the questions of the first form.
        b.Date({.prompt = b.Str(u"Date"), .id = 0x104});
        b.Time({.prompt = b.Str(u"Time"), .id = 0x105});
        b.Action({.prompt = b.Str(u"Act"), .id = 0x106}, b.Str(u"config"));
      });
    });
    // The same package list feeds two targets, so a change to it changes both corpora.
    Seed("page_model", b.PackageList());
    Seed("engine_rows", b.PackageList());
  }
  {
    ifr::Builder b;
    b.FormSet(kSeedFormSet, b.Str({{"en-US", u"Stores"}, {"fr-FR", u"Magasins"}}), b.Str(u"Help"), [&] {
      b.VarStoreNameValue(2, kSeedStore);
      b.VarStoreEfi(3, kSeedStore, 7, 8, "Efi");
      b.Form(1, b.Str(u"Stores"), [&] {
        // In a name/value store a question is found by name, so varOffset holds the string id of
        // "Speed" here and not a byte offset.
        b.Numeric({.prompt = b.Str(u"Named"), .id = 1, .varStore = 2, .varOffset = b.Str(u"Speed")}, EFI_IFR_NUMERIC_SIZE_4, 0, 1000, 1);
        b.OrderedList({.prompt = b.Str(u"Order"), .id = 2, .varStore = 3, .varOffset = 0}, 4, 0, [&] {
          b.Option(b.Str(u"A"), ifr::Value::U8(1));
          b.Option(b.Str(u"B"), ifr::Value::U8(2));
        });
        // The condition is constantly false, so this exercises the opcode without ever refusing a
        // submit.
        b.NoSubmitIf(b.Str(u"No"), [&] { b.Expr(EFI_IFR_FALSE_OP); });
        b.Ref3({.prompt = b.Str(u"Elsewhere")}, 1, 0, kSeedFormSet);
      });
    });
    Seed("page_model", b.PackageList());
    Seed("engine_rows", b.PackageList());
  }
}

void Expressions() {
  // Each body writes bare opcodes with no form set or form around them, and b.Ifr() takes them
  // alone. Expressions are postfix: operands come before the operator that pops them.
  auto expr = [](const std::function<void(ifr::Builder &)> &body) {
    ifr::Builder b;
    body(b);
    Seed("ifr_expr", b.Ifr());
  };
  expr([](ifr::Builder &b) { b.EqIdVal(1, 5); });
  expr([](ifr::Builder &b) {
    // Reads as (question 1 + 5) > 10: a value of 6 gives 11 and true, a value of 5 gives 10 and
    // false.
    b.QuestionRef1(1);
    b.Uint8(5);
    b.Expr(EFI_IFR_ADD_OP);
    b.Uint16(10);
    b.Expr(EFI_IFR_GREATER_THAN_OP);
  });
  expr([](ifr::Builder &b) {
    // Joins question 4's upper-cased text with string 1 and asks whether the result is 3
    // characters long.
    b.QuestionRef1(4);
    b.Expr(EFI_IFR_TO_UPPER_OP);
    b.StringRef1(1);
    b.Expr(EFI_IFR_CATENATE_OP);
    b.Expr(EFI_IFR_LENGTH_OP);
    b.Uint8(3);
    b.Expr(EFI_IFR_EQUAL_OP);
  });
  expr([](ifr::Builder &b) {
    // Takes a 16-bit number from storage, turns it into decimal text and measures its first two
    // characters: 1234 becomes "1234", then "12", then 2, while 7 gives 1.
    b.Get(1, 0, EFI_IFR_TYPE_NUM_SIZE_16);
    b.ToString(0);
    b.Uint8(0);
    b.Uint8(2);
    b.Expr(EFI_IFR_MID_OP);
    b.Expr(EFI_IFR_LENGTH_OP);
  });
  expr([](ifr::Builder &b) {
    // The three truth values stay on the stack until the conditional takes them all, so dropping
    // one would leave it short of an operand.
    b.Expr(EFI_IFR_TRUE_OP);
    b.EqIdValList(3, {0, 2});
    b.EqIdId(1, 2);
    b.Expr(EFI_IFR_CONDITIONAL_OP);
    b.Expr(EFI_IFR_NOT_OP);
  });
  expr([](ifr::Builder &b) {
    b.QuestionRef3(0, fuzzhost::kExprFormSet);
    b.Expr(EFI_IFR_THIS_OP);
    b.Expr(EFI_IFR_AND_OP);
  });
}

void ConfigResponses() {
  host::DevicePath path = testcommon::VendorPath(0x30);
  const EFI_GUID buffer = {0x6f2e0031, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x31}};
  const EFI_GUID named = {0x6f2e0032, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x32}};
  std::u16string header = host::cfg::FormatHeader(buffer, u"Buffer", path.bytes().data(), path.size());
  // WIDTH is hexadecimal, so 10 means 16 bytes and VALUE needs 32 digits. The value is written as
  // one number, highest byte first: the final 05 belongs to offset 0.
  Seed("config_response", Text(header + u"&OFFSET=0&WIDTH=10&VALUE=00000000000000000000000000010005"));
  // Two blocks in one response, then the header again with ALTCFG, which opens an alternative
  // configuration. VALUE=0102 puts 02 at offset 0 and 01 at offset 1.
  Seed("config_response", Text(header + u"&OFFSET=0&WIDTH=2&VALUE=0102&OFFSET=2&WIDTH=1&VALUE=01" + u"&" + header +
                               u"&ALTCFG=0000&OFFSET=0&WIDTH=2&VALUE=0003"));
  std::u16string namedHeader = host::cfg::FormatHeader(named, u"", path.bytes().data(), path.size());
  // A name/value store has neither offsets nor widths. Text values take four hex digits a
  // character: 004c0061 is "La".
  Seed("config_response", Text(namedHeader + u"&Speed=00000005&Label=004c0061"));
}

void SetupData() {
  Seed("setup_data", setupdata::BuildSetupDataSectionData(fuzzhost::Board()));
  setupdata::SetupDataDesc board = fuzzhost::Board();
  setupdata::PageDesc page;
  page.FormId = 2;
  page.ParentPageIndex = 1;
  page.Controls.push_back(testcommon::TimeoutControl());
  // Only the type is set, so this control goes through the section builder with its other fields
  // at their defaults, next to the fully described timeout control.
  setupdata::ControlDesc text;
  text.Type = CONTROL_TYPE_TEXT;
  page.Controls.push_back(text);
  board.Pages.push_back(page);
  Seed("setup_data", setupdata::BuildSetupDataSectionData(board));
}

// OVMF's variable store files: small stores, one with a copy being
// replaced.
void OvmfVarsFiles() {
  const std::vector<ovmfvars::Variable> variables = {{u"Setup", fuzzhost::kVendor, 7, {1, 2, 3}}, {u"Timeout", EFI_GLOBAL_VARIABLE, 6, {5, 0}}};
  Seed("ovmf_vars", ovmfvars::BuildVarsFile(variables, 0x200));
  // Two records of the same name and GUID: the first becomes the copy being replaced, the second
  // stays the live one.
  Bytes replaced = ovmfvars::BuildVarsFile({variables[0], variables[0]}, 0x200);
  // Patches the state byte of the first record: 72 bytes of volume header, 28 of store header,
  // then 2 for the record's start mark. 0x3E is the added state 0x3F with bit 0 cleared, which
  // marks a variable in transition to deleted. A change in either header's size moves this offset.
  replaced[72 + 28 + 2] = 0x3E;
  Seed("ovmf_vars", replaced);
}

// Screendumps: a small one with a comment, one of the front end's page colour.
void ScreenPpms() {
  // The length is given because the pixels contain zeros, where a view made from the bare literal
  // would end. It must follow the text: 23 bytes of header and comment, then two pixels of 3 bytes
  // make 29.
  Seed("screen_ppm", Text(std::string_view("P6\n# a comment\n2 1\n255\n\xff\xff\xff\x00\x00\x00", 29)));
  Bytes page = Text("P6\n3 2\n255\n");
  // One row of three coloured pixels, then nine 0xFF bytes for a white row: 18 bytes, as 3 * 2
  // pixels need.
  for (int i = 0; i < 3; ++i) page.insert(page.end(), {0x14, 0x20, 0x2e});
  for (int i = 0; i < 9; ++i) page.push_back(0xff);
  Seed("screen_ppm", page);
}

void NvramFiles() {
  // The three cover an ordinary value, a name that needs escaping together with empty data, and a
  // name outside ASCII.
  std::vector<host::Variable> variables = {
      {u"BootOrder", EFI_GLOBAL_VARIABLE, 7, {1, 0, 2, 0}},
      {u"Quote\"and\\slash", testcommon::kLegacyDevOrderGuid, 3, {}},
      {u"Caf\u00e9", fuzzhost::kVendor, 1, {0xde, 0xad, 0xbe, 0xef}},
  };
  Seed("nvram_file", Text(host::FormatNvramFile(variables)));
  // Written by hand so that the reader also meets a comment and a blank line, with 0500 as the two
  // bytes of a little-endian 5.
  Seed("nvram_file", Text("# a comment\n\n8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"Timeout\" 0500\n"));
}

// The first byte of each seed tells the two forms apart: 0 before a path as text, 1 before a path
// as binary nodes. In the last text, Path(5,1,0200000048) spells out the same node as BbsPath, and
// a comma separates two path instances.
void DevicePathTexts() {
  for (std::u16string_view text :
       {std::u16string_view(u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,GPT,6F2E0050-3C4D-4E5F-8091-A2B3C4D5E650,0x800,0x100000)"),
        std::u16string_view(u"PciRoot(0x0)/Pci(0x3,0x0)/MAC(525400123456,0x1)/IPv4(192.168.0.2)"),
        std::u16string_view(u"VenHw(6F2E0051-3C4D-4E5F-8091-A2B3C4D5E651)/USB(0x1,0x0)/\\EFI\\BOOT\\BOOTX64.EFI"),
        std::u16string_view(u"Acpi(PNP0A03,0x0)/Path(5,1,0200000048),Path(127,255)")}) {
    Bytes seed = {0};
    Bytes body = Text(text);
    seed.insert(seed.end(), body.begin(), body.end());
    Seed("device_path_text", seed);
  }
  Bytes binary = {1};
  // Kept in a variable so that both iterators below come from one object; calling DiskPath() twice
  // would mix the bytes of two.
  host::DevicePath disk = DiskPath();
  binary.insert(binary.end(), disk.bytes().begin(), disk.bytes().end());
  Seed("device_path_text", binary);
}

void StringPackages() {
  ifr::Builder b;
  b.Str(u"One");
  b.Str({{"en-US", u"Two"}, {"fr-FR", u"Deux"}});
  b.Str(u"Caf\u00e9 \u2603");
  b.SetStr(5, "en-US", u"Five, after a skip");
  // The builder returns several packages, and each becomes a seed of its own.
  for (const Bytes &package : b.StringPackages()) Seed("string_package", package);
  hiipack::StringPackage named;
  named.language = "de-DE;en-US";
  named.languageName = 1;
  // The ids jump from 2 to 300, so the encoder has to bridge a gap of 297 unused ids. Id 1 is also
  // the languageName set above.
  named.strings = {{1, u"Deutsch"}, {2, u"Zwei"}, {300, u"Far"}};
  Seed("string_package", hiipack::EncodeStringPackage(named));
}

}  // namespace

// Option texts: a colour prefix, one cut short by its text, a status marker
// and a normal marker, a plain text.
void OptionMarkups() {
  // The two digits after the C are a hexadecimal count: 05 shows "Hello" out of "Hello world". The
  // next seed asks for FF, 255 characters, where only three follow.
  Seed("option_markup", Utf16(u"[:C 05 FFFF0000 FF000000 Hello world"));
  Seed("option_markup", Utf16(u"[:C FF 12345678 9ABCDEF0 abc"));
  // 0D is 13, exactly the length of "Not installed", and the header up to the bracket is 13
  // characters too. Edit the text and the count together.
  Seed("option_markup", Utf16(u"[:S 0D R    ]Not installed"));
  Seed("option_markup", Utf16(u"[:N 03 B    ]Off"));
  Seed("option_markup", Utf16(u"Enabled"));
}

// Change logs: a stamp and two lines, a last line without its NUL, and
// empty strings.
void EventLogs() {
  auto log = [](std::initializer_list<std::u16string_view> strings, bool lastEnds) {
    Bytes out;
    size_t n = 0;
    for (std::u16string_view s : strings) {
      Bytes text = Utf16(s);
      out.insert(out.end(), text.begin(), text.end());
      // Every string but the last gets its two-byte zero; the last gets one only when lastEnds is
      // set.
      if (++n < strings.size() || lastEnds) out.insert(out.end(), {0, 0});
    }
    return out;
  };
  Seed("event_log", log({u"[2024/05/17 09:03:44]", u"SVM Mode [Enabled]->[Disabled]", u"Ratio [0]->[42]"}, true));
  Seed("event_log", log({u"[2024/05/17 09:03:44]", u"Name []->[Ab"}, false));
  // Round brackets make six zero bytes, which is three empty strings; braces would make the two
  // bytes 6 and 0.
  Seed("event_log", Bytes(6, 0));

  // Profiles as the board's module saves them: its "Setup", two variables,
  // and one of another board.
  {
    const EFI_GUID setup = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
    const host::ProfileIdentity board;
    Seed("cmo_profile", host::MakeProfileImage(board, {{u"Setup", setup, Bytes(32, 0x01)}}));
    Seed("cmo_profile", host::MakeProfileImage(board, {{u"Setup", setup, Bytes(4, 0x02)}, {u"KELLUMSetup", setup, Bytes(81, 0)}}));
    host::ProfileIdentity other = board;
    // Flipping one bit is enough to make this identity differ from the default one, whatever its
    // value.
    other.platform ^= 1;
    Seed("cmo_profile", host::MakeProfileImage(other, {{u"Setup", setup, Bytes(8, 0x03)}}));
  }
}

// The fan variables: the board's defaults, a short "Wirl" with DC control
// and the calibration, no "WirlConfig" and a CPU fan offset, one byte each.
void FanRecords() {
  const Bytes slot = {1, 0, 0, 0, 0, 70, 100, 50, 50, 60, 75, 35, 35, 40, 60, 0, 0, 0};
  Bytes wirl, config;
  for (int k = 0; k < 5; ++k) {
    wirl.insert(wirl.end(), slot.begin(), slot.end());
    config.insert(config.end(), {30, 60, 70, 75, 80, 51, 153, 204, 230, 35, 60, 70, 75, 80, 153, 178, 204, 230});
  }
  // Five slots of 18 bytes give 90; the remaining 20 bytes are filled with the value 5.
  config.resize(110, 5);
  Seed("fan_records", JoinParts({wirl, config, {30, 40, 50, 60}, {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0, 0}, {0}}));
  // 20 bytes hold the first 18-byte slot and two bytes of the second, so the record breaks off
  // inside a slot. Both bytes changed below lie in the first.
  Bytes dc(wirl.begin(), wirl.begin() + 20);
  dc[0] = 2;
  dc[15] = 1;
  Seed("fan_records", JoinParts({dc, config, {30, 40, 50, 60}, {1, 0, 0, 0}}));
  // The empty parts keep the places of the records left out, so that 12 is still the sixth part.
  Seed("fan_records", JoinParts({wirl, {}, {}, {}, {}, {12}}));
  // Braces hold values here: {200} is a single byte of 200, not 200 bytes.
  Seed("fan_records", JoinParts({{0}, {200}, {1}, {1}, {1}, {255}}));
}

// The front page's stored button order and BootOrder: the table order, a
// reversed one, one too short; three boot options, then a long list; a new
// order for the rows.
void FrontPageOrders() {
  Seed("front_page_order", JoinParts({U16s({5, 6, 7, 8, 9}), U16s({1, 2, 3}), U16s({3, 1, 2})}));
  Seed("front_page_order", JoinParts({U16s({9, 8, 7, 6, 5}), U16s({2, 1}), U16s({1, 2})}));
  // The stored order repeats 5 and has only three entries. The new order names ten of the twelve
  // boot options, leaving 11 and 12 out.
  Seed("front_page_order", JoinParts({U16s({5, 5, 12}), U16s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), U16s({10, 9, 8, 7, 6, 5, 4, 3, 2, 1})}));
}

// Board images as the capsule maker makes them: plain, with the flash driver
// in an LZMA section, in a volume image, inside the update capsule's header;
// signed with the build's board key for the authentication.
void FirmwareImages() {
  capsule::Bytes plain = capsule::BoardImage({});
  capsule::Bytes lzma = capsule::BoardImage({.lzma = true});
  // The whole plain image becomes the content of a section, in a file, in an outer volume, so a
  // search has to descend a level to find what lies inside.
  capsule::Bytes nested = capsule::Volume({capsule::File({0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}}, FFS_TYPE_FIRMWARE_VOLUME_IMAGE,
                                                         capsule::Section(SECTION_FIRMWARE_VOLUME_IMAGE, plain))});
  for (const capsule::Bytes &image : {plain, lzma, nested, capsule::WrapInCapsule(plain)}) Seed("image_search", image);
  // Wrapping comes before signing, so the signer is given the complete capsule. The next seed is
  // signed without the capsule's header.
  Seed("image_auth", capsule::Sign(capsule::WrapInCapsule(plain), FW_UPDATE_KEY));
  Seed("image_auth", capsule::Sign(lzma, FW_UPDATE_KEY));
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  // Each target is seeded by a single builder, so the order of these calls does not affect file
  // names. A new builder has to be called before the loop below, or its seeds are not written.
  LoadOptions();
  KeyOptions();
  BootOrders();
  LegacyDevOrders();
  PageModels();
  Expressions();
  ConfigResponses();
  SetupData();
  NvramFiles();
  OvmfVarsFiles();
  ScreenPpms();
  DevicePathTexts();
  StringPackages();
  OptionMarkups();
  EventLogs();
  FanRecords();
  FrontPageOrders();
  FirmwareImages();
  for (const auto &[target, seeds] : gSeeds) {
    std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
    std::filesystem::create_directories(dir);
    // Files of the same number are overwritten, but nothing is deleted: after a builder loses a
    // seed, the highest old number stays in the folder until it is removed by hand.
    for (size_t i = 0; i < seeds.size(); ++i) {
      char name[16];
      std::snprintf(name, sizeof(name), "seed-%02zu", i);
      std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char *>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
  }
  return 0;
}
