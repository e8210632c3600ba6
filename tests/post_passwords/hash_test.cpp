// The stored form of passwords: salted PBKDF2 fields, the one verify routine,
// the encode hook's default and the salt's sources.
#include <cstring>
#include <ostream>

#include "password_fixture.h"
#include "platform/devices/register_map.h"

namespace password_test {
namespace {

using Hash = PasswordTest;

// Writes each character low byte first, as the stored fields hold text: 'O' (0x4F) becomes 4F 00.
// The rest of the field stays zero. The text must fit in half of PASSWORD_FIELD_SIZE characters,
// since the loop has no limit of its own.
std::vector<uint8_t> Ucs2(std::u16string_view text) {
  std::vector<uint8_t> out(PASSWORD_FIELD_SIZE, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = uint8_t(text[i]);
    out[2 * i + 1] = uint8_t(text[i] >> 8);
  }
  return out;
}

// The copy gives the typed text a terminating zero, which a string_view does not promise.
// VerifyPassword is passed the character limit and not the text's length, so that zero marks where
// the text ends.
bool Verify(const std::vector<uint8_t> &field, std::u16string_view typed) {
  std::u16string text(typed);
  return VerifyPassword(field.data(), field.size(), text.c_str(), PASSWORD_MAX_CHARS);
}

TEST_F(Hash, TheSamePasswordTwiceGivesDifferentFieldsThatBothVerify) {
  std::vector<uint8_t> a = Field(u"Secret1"), b = Field(u"Secret1");
  // Equal text still gives unequal fields because each call to Field draws its own salt.
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsHashedPasswordField(a.data(), a.size()));
  EXPECT_TRUE(Verify(a, u"Secret1"));
  EXPECT_TRUE(Verify(b, u"Secret1"));
  // What users type is upper-cased before it is compared.
  EXPECT_TRUE(Verify(a, u"sEcReT1"));
  EXPECT_FALSE(Verify(a, u"Secret2"));
  EXPECT_FALSE(Verify(a, u"Secret"));
  // The field holds neither the text nor its upper-cased form.
  std::vector<uint8_t> plain = Ucs2(u"SECRET1");
  // Six bytes are the first three characters, S, E and C, at two bytes each. std::search returns
  // the end iterator when the run is not found.
  EXPECT_EQ(std::search(a.begin(), a.end(), plain.begin(), plain.begin() + 6), a.end());
}

TEST_F(Hash, TwentyCharactersAreTheWholePassword) {
  std::vector<uint8_t> field = Field(u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_TRUE(Verify(field, u"abcdefghijklmnopqrst"));
  // Nineteen of the twenty letters must fail, which shows that the last character still counts.
  EXPECT_FALSE(Verify(field, u"ABCDEFGHIJKLMNOPQRS"));
}

// The field is made by a function and not stored ready-made, because the table is built before any
// fixture has started the machine that hashing and salting run on. Lambdas without captures
// convert to this plain pointer.
struct RefusedCase {
  const char *name;
  std::vector<uint8_t> (*make)();
  std::u16string typed;
};
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

// XOR with 1 changes the byte whatever it held, so the result can't equal the original by chance,
// as it could if a fixed value were written.
std::vector<uint8_t> Flipped(size_t at) {
  std::vector<uint8_t> f = Field(u"OPEN");
  f[at] ^= 0x01;
  return f;
}

const RefusedCase kRefused[] = {
    {"TextStoredInTheClear", [] { return Ucs2(u"OPEN"); }, u"open"},
    {"UpperCasedTextStoredInTheClear", [] { return Ucs2(u"OPEN"); }, u"OPEN"},
    {"AllZeroMeansNoPassword", [] { return std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0); }, u"OPEN"},
    {"EmptyTypedTextAgainstAnEmptyField", [] { return std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0); }, u""},
    {"EmptyTypedText", [] { return Field(u"OPEN"); }, u""},
    {"KeyByteChanged", [] { return Flipped(PASSWORD_FIELD_SIZE - 1); }, u"OPEN"},
    {"SaltByteChanged", [] { return Flipped(PASSWORD_HASH_SALT_OFFSET); }, u"OPEN"},
    {"MarkerChanged", [] { return Flipped(1); }, u"OPEN"},
    {"ShortField",
     [] {
       // Verify passes on the vector's size, so the routine is told a length one byte under
       // PASSWORD_FIELD_SIZE.
       std::vector<uint8_t> f = Field(u"OPEN");
       f.pop_back();
       return f;
     },
     u"OPEN"},
    {"AllOnes", [] { return std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0xFF); }, u"OPEN"},
};

class Refused : public PasswordTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NeverVerifies) { EXPECT_FALSE(Verify(GetParam().make(), GetParam().typed)); }

// The name becomes part of the test's name, so each row needs a unique one made of letters and
// digits.
std::string RefusedName(const ::testing::TestParamInfo<RefusedCase> &Info) { return Info.param.name; }
INSTANTIATE_TEST_SUITE_P(Fields, Refused, ::testing::ValuesIn(kRefused), RefusedName);

TEST_F(Hash, TheSaltComesFromTheRandomInstructionAndFallsBackWithoutIt) {
  host::SimulatedHardware *hw = machine->hardware();
  ASSERT_NE(hw, nullptr);
  uint64_t before = hw->RandomReads();
  std::vector<uint8_t> a = Field(u"OPEN");
  EXPECT_GT(hw->RandomReads(), before);
  // The same seed gives the same salt: it is the instruction's.
  hw->SetRandomSeed(7);
  std::vector<uint8_t> s1 = Field(u"OPEN");
  // Seeding again restarts the sequence. Without this the second field would take later numbers
  // and get another salt.
  hw->SetRandomSeed(7);
  std::vector<uint8_t> s2 = Field(u"OPEN");
  EXPECT_EQ(s1, s2);
  // Covers an instruction that is missing and one that is present but delivers nothing. Two fields
  // must still differ in both modes, so a constant fallback salt would fail.
  for (auto mode : {host::SimulatedHardware::RandomMode::kAbsent, host::SimulatedHardware::RandomMode::kNotReady}) {
    hw->SetRandomMode(mode);
    std::vector<uint8_t> x = Field(u"OPEN"), y = Field(u"OPEN");
    EXPECT_NE(x, y);
    // Looks at the sixteen bytes from offset 2 to 17. The comparison above is not enough: x and y
    // would also differ if just one of them had an all-zero salt.
    EXPECT_NE(std::vector<uint8_t>(x.begin() + 2, x.begin() + 18), std::vector<uint8_t>(PASSWORD_HASH_SALT_SIZE, 0));
    EXPECT_TRUE(Verify(x, u"open"));
    EXPECT_TRUE(Verify(y, u"open"));
  }
}

TEST_F(Hash, StoringThroughTheEncodeHookKeepsOnlyTheHash) {
  PlantPasswords(u"", u"");
  ASSERT_EQ(StorePassword(PASSWORD_ADMINISTRATOR_OFFSET, u"Admin"), EFI_SUCCESS);
  UINTN size = 0;
  VOID *record = ReadPasswordRecord(&size);
  // Must stop the test on a mismatch, because the slices below read at fixed offsets and would run
  // past a shorter record.
  ASSERT_EQ(size, ENGINE_SETUP_RECORD_SIZE);
  const UINT8 *bytes = static_cast<const UINT8 *>(record);
  std::vector<uint8_t> admin(bytes + PASSWORD_ADMINISTRATOR_OFFSET, bytes + PASSWORD_ADMINISTRATOR_OFFSET + PASSWORD_FIELD_SIZE);
  EXPECT_TRUE(IsHashedPasswordField(admin.data(), admin.size()));
  EXPECT_TRUE(Verify(admin, u"admin"));
  EXPECT_TRUE(IsPasswordFieldEmpty(bytes + PASSWORD_USER_OFFSET, PASSWORD_FIELD_SIZE));
  // Equality also proves that the user's bit is clear, not only that the administrator's is set.
  EXPECT_EQ(GetInstalledPasswords(), PASSWORD_ADMINISTRATOR_INSTALLED);
  // bytes points into this buffer, so every read through it has to come before the release.
  SecureFreePool(&record, size);
  // An empty text clears the password.
  ASSERT_EQ(StorePassword(PASSWORD_ADMINISTRATOR_OFFSET, u""), EFI_SUCCESS);
  EXPECT_EQ(GetInstalledPasswords(), 0u);
}

TEST_F(Hash, CopyEncodedPasswordHashesACopyAndLeavesAnEmptyTextAlone) {
  CHAR16 empty[PASSWORD_MAX_CHARS] = {};
  // Empty text comes back as the same pointer, so there is no second buffer to free here, unlike
  // the copy made below.
  EXPECT_EQ(CopyEncodedPassword(empty, sizeof(empty)), empty);
  CHAR16 text[PASSWORD_MAX_CHARS] = {u'k', u'e', u'y'};
  CHAR16 *copy = CopyEncodedPassword(text, sizeof(text));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, text);
  EXPECT_EQ(text[0], u'k');
  std::vector<uint8_t> field(reinterpret_cast<uint8_t *>(copy), reinterpret_cast<uint8_t *>(copy) + PASSWORD_FIELD_SIZE);
  EXPECT_TRUE(Verify(field, u"KEY"));
  // SecureFreePool takes the address of a VOID pointer, and a CHAR16 ** does not convert to that,
  // hence the extra variable.
  VOID *raw = copy;
  SecureFreePool(&raw, sizeof(text));
}

// A platform's own deterministic encoding through the hook is still honoured.
TEST_F(Hash, AFieldOfAnotherEncodingIsCheckedThroughTheHookOnly) {
  // Under the default hook a non-hash field never matches, whatever is typed:
  // even the bytes the field holds.
  std::vector<uint8_t> other(PASSWORD_FIELD_SIZE, 0);
  // With the zero bytes between them these read as the 16-bit text Q, 0x11, exactly what is typed
  // below. Upper-casing changes neither character, so a plain comparison would match.
  other[0] = 'Q';
  other[2] = 0x11;
  EXPECT_FALSE(Verify(other, u"Q\x11"));
}

// The record is written with boot-service access only, also over a copy that
// an older board stored with runtime access.
TEST_F(PasswordTest, TheRecordIsWrittenWithBootServiceAccessOnly) {
  PlantPasswords(u"", u"");
  // Replaces the stored variable but not the cached one. Attributes 7 are non-volatile (1),
  // boot-service (2) and runtime (4) access; after the write below only 3 may remain.
  Plant(u"KELLUMSetup", entry_test::kVendor, 7, Record(Field(u""), Field(u"")));
  ASSERT_EQ(StorePassword(PASSWORD_USER_OFFSET, u"walk"), EFI_SUCCESS);
  ASSERT_EQ(SetVariableByIndex(VAR_INDEX_ENGINE_SETUP, gVariableCache[VAR_INDEX_ENGINE_SETUP].Buffer, ENGINE_SETUP_RECORD_SIZE),
            EFI_SUCCESS);
  const host::Variable *stored = store().Find(u"KELLUMSetup", entry_test::kVendor);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->attributes, uint32_t(EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS));
  std::vector<uint8_t> user(stored->data.begin(), stored->data.begin() + PASSWORD_FIELD_SIZE);
  EXPECT_TRUE(Verify(user, u"WALK"));
}

}  // namespace
}  // namespace password_test
