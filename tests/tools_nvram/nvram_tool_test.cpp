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

}  // namespace
