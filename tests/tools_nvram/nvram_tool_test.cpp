// The nvram tool: what it does with files that are there, files that are
// not, and folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

class NvramTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("nvram-tool-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                                    "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  ToolRun Run(const std::string &args) {
    ToolRun r;
    std::string cmd = "cd '" + dir.string() + "' && '" NVRAM_TOOL_PATH "' " + args + " 2>err.txt";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(dir / "err.txt");
    std::ostringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
  }

  std::filesystem::path dir;
};

TEST_F(NvramTool, FilesThatCannotBeUsedAreNamedWithExitStatus2) {
  struct Case {
    const char *args;
    const char *message;
  } cases[] = {
      {"dump missing.txt", "nvram: missing.txt does not exist"},
      {"dump folder", "nvram: folder is a folder, not an NVRAM file"},
      {"get missing.txt Timeout", "nvram: missing.txt does not exist"},
      {"delete missing.txt Timeout", "nvram: missing.txt does not exist"},
      {"set folder Timeout 0300", "nvram: folder is a folder, not an NVRAM file"},
      {"set nofolder/nvram.txt Timeout 0300", "nvram: the folder of nofolder/nvram.txt does not exist"},
  };
  for (const Case &c : cases) {
    ToolRun r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "nofolder"));
}

TEST_F(NvramTool, SetMakesANewFileThatTheOtherCommandsRead) {
  EXPECT_EQ(Run("set nvram.txt Timeout 0300").status, 0);
  ToolRun dump = Run("dump nvram.txt");
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"Timeout\" (2 bytes)"), std::string::npos) << dump.out;
  EXPECT_EQ(Run("get nvram.txt Timeout").status, 0);
  EXPECT_EQ(Run("delete nvram.txt Timeout").status, 0);
  ToolRun gone = Run("get nvram.txt Timeout");
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("not found"), std::string::npos) << gone.err;
}

// A password comes from standard input; nothing there (or an empty line)
// is refused and changes nothing, and only --clear clears it.
TEST_F(NvramTool, APasswordNeedsInputAndClearingIsAskedFor) {
  ASSERT_EQ(Run("set nvram.txt Timeout 0300").status, 0);
  auto record = [&] { return Run("get nvram.txt KELLUMSetup C811FA38-42C8-4579-A9BB-60E94EDDFB34").out; };
  const std::string zeros = "  0000  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  {
    std::ofstream(dir / "pw.txt") << "Secret1\n";
    std::ofstream(dir / "empty.txt") << "\n";
  }
  ASSERT_EQ(Run("password nvram.txt user < pw.txt").status, 0);
  const std::string set = record();
  ASSERT_EQ(set.find(zeros), std::string::npos) << set;
  for (const char *input : {"< /dev/null", "< empty.txt"}) {
    SCOPED_TRACE(input);
    ToolRun r = Run(std::string("password nvram.txt user ") + input);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no password on standard input"), std::string::npos) << r.err;
    EXPECT_EQ(record(), set) << "the password stays";
  }
  ASSERT_EQ(Run("password nvram.txt user --clear < /dev/null").status, 0);
  EXPECT_NE(record().find(zeros), std::string::npos) << record();
  EXPECT_EQ(Run("password nvram.txt user --clean").status, 2);
}

}  // namespace
