// The host machine: the HII-side services it attaches (each one real, each
// one possible to leave out and attach later) and a driver waiting for a key
// that a keyboard script brings some virtual time later.
#include <gtest/gtest.h>

#include <string>

#include "platform/hii/device_path_util.h"
#include "platform/machine.h"
#include "uefi/protocols/device_path_from_text.h"
#include "uefi/protocols/device_path_to_text.h"
#include "uefi/protocols/unicode_collation.h"

namespace {

// Turns an error status into null, so that an absent protocol and a found one can both be checked
// as a single pointer.
VOID *Locate(host::Machine &m, const EFI_GUID &guid) {
  VOID *iface = nullptr;
  return EFI_ERROR(m.BootServices()->LocateProtocol(&guid, nullptr, &iface)) ? nullptr : iface;
}

// One row of the parameterised test. The option is a pointer to a bool member, so one test body
// can switch off whichever service the row names, and the two functions are filled by lambdas
// without captures, which convert to plain function pointers.
struct Service {
  const char *name;
  bool host::MachineOptions::*option;
  const EFI_GUID *guid;
  VOID *(*attach)(host::Machine &);    // the protocol of the object attached late
  VOID *(*attached)(host::Machine &);  // the protocol of what is attached, null when nothing
};

// Reduces each service's own protocol type to VOID *, the type LocateProtocol hands out, so
// addresses can be compared directly. Null passes through, because the accessor of a service that
// was left out gives a null object.
template <class T>
VOID *ProtocolOf(T *object) {
  return object == nullptr ? nullptr : static_cast<VOID *>(object->Protocol());
}

// The attach lambdas take the address of a returned reference, while the attached lambdas pass on
// a pointer that can be null. A new row is picked up by the suite below without further code.
const Service kServices[] = {
    {"HiiFont", &host::MachineOptions::hii_font, &EFI_HII_FONT_PROTOCOL_GUID, [](host::Machine &m) { return ProtocolOf(&m.AttachHiiFont()); },
     [](host::Machine &m) { return ProtocolOf(m.hii_font()); }},
    {"HiiConfigRouting", &host::MachineOptions::hii_config_routing, &EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID,
     [](host::Machine &m) { return ProtocolOf(&m.AttachHiiConfigRouting()); }, [](host::Machine &m) { return ProtocolOf(m.hii_config_routing()); }},
    {"DevicePathToText", &host::MachineOptions::device_path_to_text, &EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID,
     [](host::Machine &m) { return ProtocolOf(&m.AttachDevicePathToText()); }, [](host::Machine &m) { return ProtocolOf(m.device_path_to_text()); }},
    {"DevicePathFromText", &host::MachineOptions::device_path_from_text, &EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID,
     [](host::Machine &m) { return ProtocolOf(&m.AttachDevicePathFromText()); },
     [](host::Machine &m) { return ProtocolOf(m.device_path_from_text()); }},
    {"UnicodeCollation2", &host::MachineOptions::unicode_collation, &EFI_UNICODE_COLLATION_PROTOCOL2_GUID,
     [](host::Machine &m) { return ProtocolOf(&m.AttachUnicodeCollation()); }, [](host::Machine &m) { return ProtocolOf(m.unicode_collation()); }},
    {"ForeignFormBrowser", &host::MachineOptions::foreign_form_browser, &EFI_FORM_BROWSER2_PROTOCOL_GUID,
     [](host::Machine &m) { return ProtocolOf(&m.AttachForeignFormBrowser()); },
     [](host::Machine &m) { return ProtocolOf(m.foreign_form_browser()); }},
};

// GoogleTest finds this by argument-dependent lookup and prints the service's name for a parameter
// instead of the raw bytes of the struct.
void PrintTo(const Service &s, std::ostream *os) { *os << s.name; }

class MachineService : public ::testing::TestWithParam<Service> {};

TEST_P(MachineService, AttachedByDefaultOrLeftOutAndAttachedLate) {
  const Service &s = GetParam();
  {
    // The inner block destroys this machine before the second is built, so the two never exist
    // together.
    host::Machine m;
    ASSERT_NE(s.attached(m), nullptr);
    EXPECT_EQ(Locate(m, *s.guid), s.attached(m));
  }
  host::MachineOptions options;
  // Clears the one flag this row points at; the other services keep their defaults, so a null
  // below is due to this option alone.
  options.*s.option = false;
  host::Machine m(options);
  EXPECT_EQ(s.attached(m), nullptr);
  EXPECT_EQ(Locate(m, *s.guid), nullptr);
  VOID *late = s.attach(m);
  EXPECT_EQ(Locate(m, *s.guid), late);
  EXPECT_EQ(s.attach(m), late) << "a second attach installs no second one";
  // LocateProtocol returns one interface even if several handles carry the protocol, so a
  // duplicate is only noticed by counting the handles.
  EXPECT_EQ(m.platform().handles().HandlesWith(*s.guid).size(), 1u);
}

// The row's name becomes the suffix of the test's name, as in ".../HiiFont". GoogleTest requires
// such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Services, MachineService, ::testing::ValuesIn(kServices),
                         [](const ::testing::TestParamInfo<Service> &p) { return std::string(p.param.name); });

TEST(MachineServices, EveryMemberAnswers) {
  host::Machine m;
  EFI_BOOT_SERVICES *bs = m.BootServices();
  // Taken before the first protocol call, so that EndRun(mark) at the end covers the buffers
  // returned from here on. Each of them therefore has to go back through FreePool within the test.
  const uint64_t mark = m.platform().pool().Mark();

  auto *font = static_cast<EFI_HII_FONT_PROTOCOL *>(Locate(m, EFI_HII_FONT_PROTOCOL_GUID));
  ASSERT_NE(font, nullptr);
  EFI_IMAGE_OUTPUT *glyph = nullptr;
  UINTN baseline = 0;
  ASSERT_EQ(font->GetGlyph(font, u'A', nullptr, &glyph, &baseline), EFI_SUCCESS);
  EXPECT_EQ(glyph->Width, host::HiiFont::kNarrow);
  EXPECT_EQ(glyph->Height, host::HiiFont::kCellHeight);
  // The bitmap is an allocation of its own, reachable only through the glyph, so it is freed
  // first.
  bs->FreePool(glyph->Image.Bitmap);
  bs->FreePool(glyph);

  auto *routing = static_cast<EFI_HII_CONFIG_ROUTING_PROTOCOL *>(Locate(m, EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID));
  ASSERT_NE(routing, nullptr);
  EFI_STRING all = nullptr;
  ASSERT_EQ(routing->ExportConfig(routing, &all), EFI_SUCCESS);
  ASSERT_NE(all, nullptr);
  // An empty configuration still arrives as an allocated string holding just its terminator, which
  // is why it is freed like any other.
  EXPECT_EQ(std::u16string(all), u"") << "no driver offers configuration";
  bs->FreePool(all);

  auto *from_text = static_cast<EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL *>(Locate(m, EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID));
  auto *to_text = static_cast<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *>(Locate(m, EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID));
  ASSERT_NE(from_text, nullptr);
  ASSERT_NE(to_text, nullptr);
  // The keyboard's path reads back from its text to the same bytes.
  VOID *iface = nullptr;
  ASSERT_EQ(bs->HandleProtocol(m.SystemTable()->ConsoleInHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &iface), EFI_SUCCESS);
  const auto *keyboard = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(iface);
  // The two FALSE arguments ask for neither display-only text nor shortcuts, so the text keeps
  // what is needed to parse it back.
  CHAR16 *text = to_text->ConvertDevicePathToText(keyboard, FALSE, FALSE);
  ASSERT_NE(text, nullptr);
  // With a start position of 0, rfind can match only at index 0, which makes this a prefix test.
  EXPECT_EQ(std::u16string(text).rfind(u"PciRoot(0x0)/Pci(", 0), 0u);
  EFI_DEVICE_PATH_PROTOCOL *back = from_text->ConvertTextToDevicePath(text);
  ASSERT_NE(back, nullptr);
  // Both paths are copied out so that their contents are compared; the converted path lives at
  // another address than the keyboard's.
  EXPECT_EQ(host::CopyDevicePath(back), host::CopyDevicePath(keyboard));
  bs->FreePool(text);
  bs->FreePool(back);

  auto *collation = static_cast<EFI_UNICODE_COLLATION_PROTOCOL *>(Locate(m, EFI_UNICODE_COLLATION_PROTOCOL2_GUID));
  ASSERT_NE(collation, nullptr);
  // StriColl ignores case, so names differing only in "oot" against "OOT" compare as 0. The casts
  // are there because the protocol takes non-const strings that it only reads.
  EXPECT_EQ(collation->StriColl(collation, const_cast<CHAR16 *>(u"Boot0001"), const_cast<CHAR16 *>(u"BOOT0001")), 0);

  host::RunReport report = m.platform().EndRun(mark);
  EXPECT_TRUE(report.leaks.empty()) << report.Text();
  EXPECT_TRUE(report.faults.empty()) << report.Text();
}

TEST(MachineServices, TheFontBringsTheDatabaseItReads) {
  host::MachineOptions options;
  // Both flags are off, so the null lookup proves the database absent at first, and its later
  // presence can only come from attaching the font.
  options.hii = false;
  options.hii_font = false;
  host::Machine m(options);
  EXPECT_EQ(Locate(m, EFI_HII_DATABASE_PROTOCOL_GUID), nullptr);
  m.AttachHiiFont();
  ASSERT_NE(m.hii_database(), nullptr);
  EXPECT_EQ(Locate(m, EFI_HII_DATABASE_PROTOCOL_GUID), m.hii_database()->Protocol());
}

// A driver that waits on ConIn for one key and reads it.
EFI_INPUT_KEY g_key;
// Results go through globals because a driver's entry point has a fixed signature with no place
// for a context; the fixture's SetUp resets them before each test.
uint64_t g_got_at;

// Reads the clock between the wake-up and the key read, so g_got_at is the moment the wait ended.
// A failed wait returns early and leaves both globals as they were.
EFI_STATUS EFIAPI WaitForOneKey(EFI_HANDLE, EFI_SYSTEM_TABLE *st) {
  UINTN index = 0;
  EFI_STATUS s = st->BootServices->WaitForEvent(1, &st->ConIn->WaitForKey, &index);
  if (EFI_ERROR(s)) return s;
  g_got_at = host::Platform::Current().clock().Now();
  return st->ConIn->ReadKeyStroke(st->ConIn, &g_key);
}

constexpr uint64_t kSecond = 1'000'000'000ull;

// GoogleTest builds a new fixture for each test, so every test starts with its own machine and no
// keys left from another one.
class MachineKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    g_key = {};
    g_got_at = 0;
  }
  host::Machine machine;
};

TEST_F(MachineKeys, ADriverWaitingForAKeyGetsTheScriptedOne) {
  const uint64_t start = machine.platform().clock().Now();
  // The due time is absolute on the virtual clock in nanoseconds, here start + 2,000,000,000. The
  // key has to be scripted before StartDriver, which returns only once the driver's entry point is
  // done.
  machine.text_input()->PushKey(SCAN_NULL, u'y', start + 2 * kSecond);
  ASSERT_EQ(machine.StartDriver(WaitForOneKey), EFI_SUCCESS);
  EXPECT_EQ(g_key.UnicodeChar, u'y');
  EXPECT_EQ(g_got_at, start + 2 * kSecond);
}

TEST_F(MachineKeys, AnEarlierKeyOnAnotherKeyboardDoesNotWakeConIn) {
  const uint64_t start = machine.platform().clock().Now();
  host::TextInput &other = machine.AttachTextInput(false);
  // This key is due at 1 s and ConIn's at 2 s. If any keyboard could end the wait, g_got_at would
  // be start + 1 s.
  other.PushKey(SCAN_NULL, u'n', start + kSecond);
  machine.text_input()->PushKey(SCAN_F2, 0, start + 2 * kSecond);
  ASSERT_EQ(machine.StartDriver(WaitForOneKey), EFI_SUCCESS);
  EXPECT_EQ(g_key.ScanCode, SCAN_F2);
  EXPECT_EQ(g_got_at, start + 2 * kSecond);
  // A count of 1 shows that the clock really passed the earlier key and that nobody consumed it.
  EXPECT_EQ(other.Buffered(), 1u) << "the other keyboard's key arrived on the way";
}

TEST_F(MachineKeys, AWaitWithNoKeyScriptedIsStuck) {
  // With nothing due that could signal the event, the wait ends by an exception that leaves
  // through the driver, not by a status the driver could return.
  EXPECT_THROW(machine.StartDriver(WaitForOneKey), host::RunStuck);
}

}  // namespace
