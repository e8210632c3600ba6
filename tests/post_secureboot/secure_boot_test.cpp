// The signature-list walk and the key states, from tables of signature
// databases, and SecureVarPresent written from the board's key variables.
#include <mbedtls/sha256.h>

#include <ostream>
#include <string>

#include "interfaces/board/platform_hash.h"
#include "post/secure_boot.h"
#include "signature_lists.h"
#include "tests/post_keys/post_fixture.h"

namespace {

using sigtest::Bytes;
using sigtest::Cat;
using sigtest::List;
using sigtest::ListSpec;
using sigtest::Sha256List;

// ---- The walk ----

struct WalkCase {
  // The bytes come from a function, so each case builds its own when it runs. The count matters
  // only for a case that succeeds.
  const char *name;
  Bytes (*make)();
  EFI_STATUS status;
  UINTN count;
};
void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

// Starts from a well-formed list and lets the case spoil one field, so a refusal has a single
// cause. The parameter is a plain function pointer, so the lambdas passed in cannot capture.
ListSpec With(void (*change)(ListSpec &)) {
  ListSpec s;
  change(s);
  return s;
}

Bytes OfSize(size_t total) {
  // One SHA-256 list of 48-byte signatures, padded to the size with a
  // signature size that divides it.
  ListSpec s;
  s.type = EFI_CERT_SHA256_GUID;
  // The list holds a single signature that fills it: for 0x20000 = 131072 bytes, 28 go to the
  // header, 16 to the owner and 131028 to the data. The total must be at least 44, or the
  // subtraction wraps round.
  s.data = Bytes(total - 28 - 16, 0x11);
  return List(s);
}

// The default list is 28 + 16 + 40 = 84 bytes, with 56 bytes of signatures. That is why a
// signature size of 57 is just too large and 50 leaves a remainder. Two lists with one and two
// signatures count as 3: the walk adds up signatures, not lists.
const WalkCase kWalks[] = {
    {"OneX509List", [] { return List({}); }, EFI_SUCCESS, 1},
    {"TwoListsOfThreeSignatures", [] { return Cat({List({}), Sha256List(1, 2)}); }, EFI_SUCCESS, 3},
    {"EveryAcceptedType",
     [] {
       Bytes out;
       for (const EFI_GUID &g : {EFI_CERT_X509_SHA256_GUID, EFI_CERT_X509_SHA384_GUID, EFI_CERT_X509_SHA512_GUID, EFI_CERT_SHA256_GUID,
                                 EFI_CERT_X509_GUID, EFI_CERT_RSA2048_GUID, EFI_CERT_RSA2048_SHA256_GUID, EFI_CERT_RSA2048_SHA1_GUID,
                                 EFI_CERT_EXTERNAL_MANAGEMENT_GUID}) {
         // Each type gets the same 40 bytes of data, so acceptance rests on the GUID and not on
         // the data length that is usual for the type.
         ListSpec s;
         s.type = g;
         out = Cat({out, List(s)});
       }
       return out;
     },
     EFI_SUCCESS, 9},
    {"UnknownType", [] { return List(With([](ListSpec &s) { s.type = EFI_GLOBAL_VARIABLE; })); }, EFI_SECURITY_VIOLATION, 0},
    {"HeaderSizeNotZero", [] { return List(With([](ListSpec &s) { s.header_size = 4; })); }, EFI_SECURITY_VIOLATION, 0},
    {"SignatureSizeZero", [] { return List(With([](ListSpec &s) { s.signature_size = 0; })); }, EFI_SECURITY_VIOLATION, 0},
    {"SignatureShorterThanItsOwner", [] { return List(With([](ListSpec &s) { s.signature_size = 15; })); }, EFI_SECURITY_VIOLATION, 0},
    {"SignatureLargerThanTheList", [] { return List(With([](ListSpec &s) { s.signature_size = 57; })); }, EFI_SECURITY_VIOLATION, 0},
    {"ListSizeBelow45", [] {
       // With no data the list is 28 + 16 = 44 bytes, one below the smallest accepted size. A
       // signature size of 16 still covers the owner, so only the list size is at fault.
       ListSpec s;
       s.data = Bytes(0);
       s.signature_size = 16;
       return List(s);
     },
     EFI_SECURITY_VIOLATION, 0},
    {"FirstListLargerThanTheVariable", [] { return List(With([](ListSpec &s) { s.list_size = 200; })); }, EFI_SECURITY_VIOLATION, 0},
    // The lists fill the data exactly: trailing bytes, a later list that runs
    // past the end and a list that is not a whole number of signatures are
    // refused.
    {"TrailingBytesShorterThanAHeader", [] { return Cat({List({}), Bytes(27, 0xEE)}); }, EFI_SECURITY_VIOLATION, 0},
    {"OneTrailingByte", [] { return Cat({List({}), Bytes(1, 0)}); }, EFI_SECURITY_VIOLATION, 0},
    {"TrailingListLargerThanWhatIsLeft", [] { return Cat({List({}), List(With([](ListSpec &s) { s.list_size = 500; }))}); },
     EFI_SECURITY_VIOLATION, 0},
    {"ListNotAWholeNumberOfSignatures", [] { return List(With([](ListSpec &s) { s.signature_size = 50; })); }, EFI_SECURITY_VIOLATION, 0},
    {"ListWithAPartSignatureAtItsEnd",
     [] {
       // Two signatures of 48 bytes make 28 + 96 = 124 bytes, and the extra byte makes 125. The
       // list size field follows the 16-byte GUID and is little-endian, so setting its low byte at
       // offset 16 is enough while the size is below 256. The list then fills the data exactly,
       // yet its 97 signature bytes do not divide by 48.
       Bytes list = Sha256List(1, 2);
       list.push_back(0);
       list[16] = uint8_t(list.size());
       return list;
     },
     EFI_SECURITY_VIOLATION, 0},
    {"BadSecondListSpoilsTheWhole", [] { return Cat({List({}), List(With([](ListSpec &s) { s.header_size = 1; }))}); },
     EFI_SECURITY_VIOLATION, 0},
    {"FewerThanAHeader", [] { return Bytes(20, 0); }, EFI_SECURITY_VIOLATION, 0},
    {"Exactly0x20000Bytes", [] { return OfSize(0x20000); }, EFI_SUCCESS, 1},
    {"0x20001Bytes", [] { return OfSize(0x20001); }, EFI_SECURITY_VIOLATION, 0},
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, ValidatesAndCounts) {
  Bytes data = GetParam().make();
  // A copy that ends where the data ends, so that a read past it is caught.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size()]);
  std::memcpy(exact.get(), data.data(), data.size());
  // No case expects 99, so a successful walk that forgot to write the count would show up.
  UINTN count = 99;
  EXPECT_EQ(ValidateSignatureDatabase(exact.get(), data.size(), &count), GetParam().status);
  // After a refusal the count is left unchecked; callers should rely on the status alone.
  if (GetParam().status == EFI_SUCCESS) {
    EXPECT_EQ(count, GetParam().count);
  }
}

// Some case names, such as 0x20000Bytes, begin with a digit; the underscore puts another character
// in front.
std::string WalkName(const ::testing::TestParamInfo<WalkCase> &Info) { return std::string("_") + Info.param.name; }
INSTANTIATE_TEST_SUITE_P(Lists, Walk, ::testing::ValuesIn(kWalks), WalkName);

// The length claims ten bytes, so a walk that went by it alone would read through the null
// pointer.
TEST(WalkEdges, NoDataIsAViolation) { EXPECT_EQ(ValidateSignatureDatabase(nullptr, 10, nullptr), EFI_SECURITY_VIOLATION); }

// ---- The key states, with the driver started and a platform hash ----

// The data of a certificate whose digest is the board's first reference digest.
const Bytes kKnownCertificate(60, 0xC3);

// Gives the known certificate the digest in SecureBootReferenceDigests[1], since no data with that
// real digest is at hand for a test. Other data gets its true SHA-256. Only a single buffer and
// the SHA-256 algorithm are taken, so a caller that asks for anything else fails visibly.
EFI_STATUS EFIAPI TestHash(const PLATFORM_HASH_PROTOCOL *, const EFI_GUID *algorithm, UINTN count, const UINT8 **data, const UINTN *length,
                           UINT8 *digest) {
  if (std::memcmp(algorithm, &EFI_HASH_ALGORITHM_SHA256_GUID, sizeof(EFI_GUID)) != 0 || count != 1) return EFI_UNSUPPORTED;
  // The length is compared first, so the byte comparison never reads past shorter data.
  if (length[0] == kKnownCertificate.size() && std::memcmp(data[0], kKnownCertificate.data(), length[0]) == 0) {
    std::memcpy(digest, SecureBootReferenceDigests[1], 32);
    return EFI_SUCCESS;
  }
  // The last argument 0 selects SHA-256; 1 would give SHA-224.
  return mbedtls_sha256_ret(data[0], length[0], digest, 0) == 0 ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

class KeyStates : public post_test::PostTest {
 protected:
  // Called by the tests and not by a set-up, so that a case can run without the protocol. The
  // structure is static because the protocol database keeps the pointer, not a copy; the null
  // handle asks for a new one.
  void InstallHash() {
    static PLATFORM_HASH_PROTOCOL hash{TestHash};
    EFI_HANDLE handle = nullptr;
    EFI_GUID guid = PLATFORM_HASH_PROTOCOL_GUID;
    ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, &hash), EFI_SUCCESS);
  }
};

struct StateCase {
  const char *name;
  Bytes (*key)();
  Bytes (*fallback)();  // empty: none
  bool hash;
  UINT8 state;
};
void PrintTo(const StateCase &c, std::ostream *os) { *os << c.name; }

// The same certificate bytes under a type of the caller's choice, which lets a case vary the type
// while the digest still matches.
Bytes Known(const EFI_GUID &type) {
  ListSpec s;
  s.type = type;
  s.data = kKnownCertificate;
  return List(s);
}
Bytes None() { return {}; }

// A default matches only as whole lists at a list boundary. Sha256List(5, 3) starts with the same
// signature as Sha256List(5, 1), but its list size is 172 and not 76, so the key is merely
// present. In the second-boundary case the default starts at byte 76, after the first list. A
// known certificate is looked for in every list, not just the first, and wins even when key and
// default are equal.
const StateCase kStates[] = {
    {"Empty", None, None, true, SECURE_KEY_ABSENT},
    {"PresentWithoutDefault", [] { return List({}); }, None, true, SECURE_KEY_PRESENT},
    {"EqualToItsDefault", [] { return Cat({List({}), Sha256List(2)}); }, [] { return Cat({List({}), Sha256List(2)}); }, true,
     SECURE_KEY_DEFAULT},
    {"DefaultFollowedByOneMoreList", [] { return Cat({List({}), Sha256List(3)}); }, [] { return List({}); }, true,
     SECURE_KEY_DEFAULT_EXTENDED},
    {"DefaultAtTheSecondBoundary", [] { return Cat({Sha256List(4), List({})}); }, [] { return List({}); }, true,
     SECURE_KEY_DEFAULT_EXTENDED},
    {"DefaultInsideAListIsNoMatch", [] { return Sha256List(5, 3); }, [] { return Sha256List(5, 1); }, true, SECURE_KEY_PRESENT},
    {"DifferentDefault", [] { return List({}); }, [] { return Sha256List(6); }, true, SECURE_KEY_PRESENT},
    {"KnownX509Certificate", [] { return Cat({Sha256List(7), Known(EFI_CERT_X509_GUID)}); }, None, true, SECURE_KEY_KNOWN_CERTIFICATE},
    {"KnownRsa2048Key", [] { return Known(EFI_CERT_RSA2048_GUID); }, None, true, SECURE_KEY_KNOWN_CERTIFICATE},
    {"KnownDataOfAnotherTypeIsNotACertificate", [] { return Known(EFI_CERT_X509_SHA256_GUID); }, None, true, SECURE_KEY_PRESENT},
    {"KnownCertificateWithoutTheHashProtocol", [] { return Known(EFI_CERT_X509_GUID); }, None, false, SECURE_KEY_PRESENT},
    {"KnownCertificateBeatsTheDefault", [] { return Known(EFI_CERT_X509_GUID); }, [] { return Known(EFI_CERT_X509_GUID); }, true,
     SECURE_KEY_KNOWN_CERTIFICATE},
};

class State : public KeyStates, public ::testing::WithParamInterface<StateCase> {};

TEST_P(State, FollowsTheDefaultAndTheReferenceDigests) {
  if (GetParam().hash) InstallHash();
  Bytes key = GetParam().key(), fallback = GetParam().fallback();
  // Preset to a value that no case expects, so that a state left unwritten fails the comparison.
  UINT8 state = 0xFF;
  // The data pointer of an empty vector need not be null, so null is passed explicitly for an
  // absent key or default.
  EXPECT_EQ(SecureKeyState(key.empty() ? nullptr : key.data(), key.size(), fallback.empty() ? nullptr : fallback.data(), fallback.size(),
                           &state),
            EFI_SUCCESS);
  EXPECT_EQ(state, GetParam().state);
}

std::string StateName(const ::testing::TestParamInfo<StateCase> &Info) { return Info.param.name; }
INSTANTIATE_TEST_SUITE_P(Keys, State, ::testing::ValuesIn(kStates), StateName);

// The databases db, dbx and dbt live under this GUID; PK, KEK and the defaults live under the
// global one. A variable planted under the wrong GUID would read as absent.
constexpr EFI_GUID kDb = EFI_IMAGE_SECURITY_DATABASE_GUID;

TEST_F(KeyStates, SecureVarPresentHoldsOneStatePerKeyInItsOrder) {
  InstallHash();
  Plant(u"dbx", kDb, 0x27, Sha256List(9));
  // The default list comes first and one more list follows, so db must read as an extended
  // default.
  Plant(u"db", kDb, 0x27, Cat({List({}), Sha256List(1)}));
  Plant(u"dbDefault", EFI_GLOBAL_VARIABLE, 7, List({}));
  // Key and default are equal here, so the known certificate has to win over the default match.
  Plant(u"KEK", EFI_GLOBAL_VARIABLE, 0x27, Known(EFI_CERT_X509_GUID));
  Plant(u"KEKDefault", EFI_GLOBAL_VARIABLE, 7, Known(EFI_CERT_X509_GUID));
  // PK absent: setup mode. dbt empty.
  Plant(u"dbt", kDb, 0x27, {});
  // Outside a stay in setup the form browser holds no copy of the variable.
  EXPECT_EQ(UpdateSecureVarPresentStatus(), EFI_NOT_FOUND);
  // The variable is written before the form browser step fails, so its value is there in spite of
  // EFI_NOT_FOUND.
  auto states = Read(u"SecureVarPresent", SECURE_VAR_PRESENT_GUID);
  ASSERT_TRUE(states.has_value());
  // The order is fixed: dbx is at index 0, db at 3 and KEK at 4. The other three are absent and so
  // look alike here.
  EXPECT_EQ(*states, (Bytes{SECURE_KEY_PRESENT, SECURE_KEY_ABSENT, SECURE_KEY_ABSENT, SECURE_KEY_DEFAULT_EXTENDED,
                            SECURE_KEY_KNOWN_CERTIFICATE, SECURE_KEY_ABSENT}));
  // Compared for equality: the variable must be neither non-volatile nor readable at runtime, so
  // it is made anew at each boot.
  EXPECT_EQ(store().Find(u"SecureVarPresent", SECURE_VAR_PRESENT_GUID)->attributes, uint32_t(EFI_VARIABLE_BOOTSERVICE_ACCESS));
}

TEST_F(KeyStates, ACorruptDatabaseStopsTheUpdateWithoutWriting) {
  InstallHash();
  Plant(u"PK", EFI_GLOBAL_VARIABLE, 0x27, List({}));
  // Eight bytes cannot hold the 16-byte owner, so this list is corrupt while PK above is well
  // formed.
  Plant(u"db", kDb, 0x27, List(With([](ListSpec &s) { s.signature_size = 8; })));
  EXPECT_EQ(UpdateSecureVarPresentStatus(), EFI_SECURITY_VIOLATION);
  // The states are written together or not at all: the valid PK does not lead to a partly filled
  // variable.
  EXPECT_FALSE(Read(u"SecureVarPresent", SECURE_VAR_PRESENT_GUID).has_value());
}

}  // namespace
