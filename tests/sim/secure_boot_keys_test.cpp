// The simulated board's secure-boot keys: well-formed signature lists of the
// certificates made at build time, in the states their defaults give them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/machine.h"
#include "post/secure_boot.h"
#include "sim/board/secure_boot_keys.h"
#include "uefi/image_authentication.h"

namespace {

TEST(BoardSecureBootKeys, AreValidListsWithTheStatesOfTheirDefaults) {
  std::vector<host::Variable> v;
  sim::AddSecureBootKeys(v);
  std::map<std::u16string, std::vector<uint8_t>> by_name;
  for (const host::Variable &var : v) by_name[var.name] = var.data;
  struct Expect {
    const char16_t *key;
    UINTN signatures;
    UINT8 state;
  } table[] = {{u"PK", 1, SECURE_KEY_DEFAULT}, {u"KEK", 2, SECURE_KEY_DEFAULT_EXTENDED}, {u"db", 3, SECURE_KEY_DEFAULT_EXTENDED},
               {u"dbx", 1, SECURE_KEY_DEFAULT}};
  for (const Expect &e : table) {
    const std::vector<uint8_t> &data = by_name.at(e.key);
    const std::vector<uint8_t> &fallback = by_name.at(std::u16string(e.key) + u"Default");
    UINTN count = 0;
    EXPECT_EQ(ValidateSignatureDatabase(data.data(), data.size(), &count), EFI_SUCCESS);
    EXPECT_EQ(count, e.signatures);
    UINT8 state = 0;
    EXPECT_EQ(SecureKeyState(data.data(), data.size(), fallback.data(), fallback.size(), &state), EFI_SUCCESS);
    EXPECT_EQ(state, e.state);
  }
  // The certificates are DER X.509 (a SEQUENCE with a two-byte length).
  const std::vector<uint8_t> &pk = by_name.at(u"PK");
  EXPECT_EQ(std::memcmp(pk.data(), &EFI_CERT_X509_GUID, 16), 0);
  EXPECT_EQ(pk[28 + 16], 0x30);
  EXPECT_EQ(pk[28 + 17], 0x82);
}

}  // namespace
