// Non-volatile variables kept in the text file: a byte-exact round trip, the
// report of a corrupt file (which is then left alone) and a failing write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/runtime/variable_store.h"

namespace {

namespace fs = std::filesystem;

constexpr EFI_GUID kVendor = {0xC89DC9C7, 0x5105, 0x472C, {0xA7, 0x43, 0xB1, 0x62, 0x1E, 0x14, 0x2B, 0x41}};
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path &p, const std::string &text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class Persistence : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("nvram_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "nvram.txt";
  }
  void TearDown() override { fs::remove_all(dir_); }

  EFI_STATUS Set(host::VariableStore &vs, const std::u16string &name, UINT32 attrs, std::vector<uint8_t> data,
                 const EFI_GUID &g = kVendor) {
    return vs.SetVariable(name.c_str(), &g, attrs, data.size(), data.data());
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(Persistence, WrittenVariablesReloadExactlyAndRewriteTheSameBytes) {
  const std::u16string odd = u"Quote\" Back\\ Space \u00e9\u4e2d\x01";
  std::vector<uint8_t> binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<uint8_t>(i));
  {
    host::VariableStore vs;
    EXPECT_TRUE(vs.AttachFile(path_.string()).ok) << "a missing file is an empty store";
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_EQ(Set(vs, u"BootOrder", kNvBsRt, {1, 0, 2, 0}, EFI_GLOBAL_VARIABLE), EFI_SUCCESS);
    ASSERT_EQ(Set(vs, odd, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, binary), EFI_SUCCESS);
    ASSERT_EQ(Set(vs, u"Volatile", EFI_VARIABLE_BOOTSERVICE_ACCESS, {5}), EFI_SUCCESS);
    ASSERT_EQ(Set(vs, u"Gone", kNvBsRt, {5}), EFI_SUCCESS);
    ASSERT_EQ(Set(vs, u"Gone", kNvBsRt, {}), EFI_SUCCESS);
  }
  const std::string first = ReadFile(path_);
  EXPECT_NE(first.find("8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"BootOrder\" 01000200\n"), std::string::npos)
      << first;
  EXPECT_EQ(first.find("Volatile"), std::string::npos);
  EXPECT_EQ(first.find("Gone"), std::string::npos);

  host::VariableStore reloaded;
  ASSERT_TRUE(reloaded.AttachFile(path_.string()).ok);
  ASSERT_EQ(reloaded.All().size(), 2u);
  EXPECT_EQ(reloaded.All()[0].name, u"BootOrder");
  EXPECT_EQ(reloaded.All()[1].name, odd);
  EXPECT_EQ(reloaded.All()[1].attributes, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EXPECT_EQ(reloaded.All()[1].data, binary);
  // A change and its undo give the original file back, byte for byte.
  ASSERT_EQ(Set(reloaded, u"Temp", kNvBsRt, {1}), EFI_SUCCESS);
  ASSERT_EQ(Set(reloaded, u"Temp", kNvBsRt, {}), EFI_SUCCESS);
  EXPECT_EQ(ReadFile(path_), first);
}

TEST_F(Persistence, ACorruptFileIsReportedWithItsLineAndNeverOverwritten) {
  const std::string good = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"BootOrder\" 0100\n";
  struct Case {
    const char *what;
    std::string bad_line;
  } cases[] = {
      {"GUID", "8BE4DF61-93CA-11D2-AA0D-00E098032B8 00000007 \"X\" 00"},
      {"attributes", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 0007 \"X\" 00"},
      {"not non-volatile", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000006 \"X\" 00"},
      {"unterminated name", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"X 00"},
      {"bad escape", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"X\\q\" 00"},
      {"short \\u", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"X\\u12\" 00"},
      {"odd hex", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"X\" 123"},
      {"not hex", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"X\" 0G"},
      {"trailing text", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"X\" 00 00"},
      {"duplicate", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 \"BootOrder\" 02"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "# header\n" + good + "\n" + c.bad_line + "\n";
    WriteFile(path_, text);
    host::VariableStore vs;
    host::NvramLoadResult r = vs.AttachFile(path_.string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 4u) << r.ToString();
    EXPECT_TRUE(vs.FileCorrupt());
    EXPECT_TRUE(vs.All().empty());
    EXPECT_EQ(Set(vs, u"New", kNvBsRt, {1}), EFI_SUCCESS) << "the store works in memory";
    EXPECT_EQ(ReadFile(path_), text) << "the corrupt file is kept for inspection";
  }
}

// A read-only file is never replaced: the change fails, the file keeps its
// bytes and stays read-only.
TEST_F(Persistence, AReadOnlyFileFailsTheChangeAndStaysReadOnly) {
  {
    host::VariableStore vs;
    ASSERT_TRUE(vs.AttachFile(path_.string()).ok);
    ASSERT_EQ(Set(vs, u"Setup", kNvBsRt, {1}), EFI_SUCCESS);
  }
  const std::string before = ReadFile(path_);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  host::VariableStore vs;
  ASSERT_TRUE(vs.AttachFile(path_.string()).ok);
  EXPECT_NE(Set(vs, u"Setup", kNvBsRt, {2}), EFI_SUCCESS);
  EXPECT_EQ(vs.Data(u"Setup", kVendor), std::vector<uint8_t>{1}) << "the old value stays";
  EXPECT_EQ(ReadFile(path_), before);
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::owner_write, fs::perms::none);
  fs::permissions(path_, fs::perms::owner_all);
}

// A corrupt file set aside: it keeps its bytes beside the path (a second one
// beside the first) and a sound file of the store takes its place.
TEST_F(Persistence, ACorruptFileSetAsideGivesWayToASoundOne) {
  for (const char *expected : {".corrupt", ".corrupt-2"}) {
    SCOPED_TRACE(expected);
    const std::string text = "not a variable\n";
    WriteFile(path_, text);
    host::VariableStore vs;
    ASSERT_FALSE(vs.AttachFile(path_.string()).ok);
    ASSERT_EQ(Set(vs, u"Setup", kNvBsRt, {1, 2}), EFI_SUCCESS);
    std::string kept;
    ASSERT_TRUE(vs.SetAsideCorruptFile(&kept));
    EXPECT_EQ(kept, path_.string() + expected);
    EXPECT_EQ(ReadFile(kept), text);
    EXPECT_FALSE(vs.FileCorrupt());
    ASSERT_EQ(Set(vs, u"Other", kNvBsRt, {3}), EFI_SUCCESS);
    host::VariableStore reloaded;
    ASSERT_TRUE(reloaded.AttachFile(path_.string()).ok);
    EXPECT_EQ(reloaded.All().size(), 2u) << "both variables are in the new file";
    EXPECT_FALSE(vs.SetAsideCorruptFile(&kept)) << "a sound file is not set aside";
  }
}

TEST_F(Persistence, AFailedFileWriteFailsTheChangeAndKeepsTheOldValue) {
  host::VariableStore vs;
  ASSERT_TRUE(vs.AttachFile(path_.string()).ok);
  ASSERT_EQ(Set(vs, u"Setup", kNvBsRt, {1}), EFI_SUCCESS);
  fs::remove_all(dir_);  // the folder is gone: the file cannot be written
  EXPECT_EQ(Set(vs, u"Setup", kNvBsRt, {2}), EFI_DEVICE_ERROR);
  EXPECT_EQ(vs.Data(u"Setup", kVendor), std::vector<uint8_t>{1});
  EXPECT_EQ(Set(vs, u"Setup", kNvBsRt, {}), EFI_DEVICE_ERROR);
  EXPECT_NE(vs.Find(u"Setup", kVendor), nullptr);
  EXPECT_EQ(Set(vs, u"Volatile", EFI_VARIABLE_BOOTSERVICE_ACCESS, {1}), EFI_SUCCESS) << "volatile needs no file";
}

}  // namespace
