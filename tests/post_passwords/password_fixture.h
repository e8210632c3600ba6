// The driver started with a keyboard, and KELLUMSetup records made of hashed
// password fields.
#pragma once

#include <string>
#include <vector>

#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/services/passwords.h"
#include "support/password_hash.h"
#include "tests/post_keys/post_fixture.h"

namespace password_test {

// The stored field of a password, as setting it stores it (upper-cased, hashed).
inline std::vector<uint8_t> Field(std::u16string_view text) {
  std::vector<uint8_t> out(PASSWORD_FIELD_SIZE, 0);
  if (text.empty()) return out;
  std::u16string upper(text);
  UpperCaseLetters(upper.data(), upper.size());
  EXPECT_EQ(HashPasswordField(upper.c_str(), upper.size(), out.data()), EFI_SUCCESS);
  return out;
}

// A KELLUMSetup record with these fields and quiet boot off.
inline std::vector<uint8_t> Record(const std::vector<uint8_t> &user, const std::vector<uint8_t> &admin) {
  std::vector<uint8_t> out(ENGINE_SETUP_RECORD_SIZE, 0);
  std::copy(user.begin(), user.end(), out.begin() + PASSWORD_USER_OFFSET);
  std::copy(admin.begin(), admin.end(), out.begin() + PASSWORD_ADMINISTRATOR_OFFSET);
  return out;
}

class PasswordTest : public post_test::PostTest {
 protected:
  // The prompts run where the boot flow runs them: the post key timer, which
  // would read the typed keys itself, is not running.
  void SetUp() override {
    PostTest::SetUp();
    StopPostKeyTimer();
  }

  // Puts the record into NVRAM and into the working cache, as after a boot
  // that read it.
  void PlantRecord(const std::vector<uint8_t> &record) {
    Plant(u"KELLUMSetup", entry_test::kVendor, 3, record);
    if (gVariableCache == nullptr) {
      ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
    } else {
      ReloadCacheSlot(&gVariableCache[VAR_INDEX_ENGINE_SETUP], VAR_INDEX_ENGINE_SETUP);
    }
    ASSERT_EQ(gVariableCache[VAR_INDEX_ENGINE_SETUP].Size, record.size());
  }
  void PlantPasswords(std::u16string_view user, std::u16string_view admin) { PlantRecord(Record(Field(user), Field(admin))); }


  std::optional<std::vector<uint8_t>> SystemAccess() { return Read(u"SystemAccess", SYSTEM_ACCESS_GUID); }
};

}  // namespace password_test
