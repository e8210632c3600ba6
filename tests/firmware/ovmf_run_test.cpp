// ovmf_run.sh's command line: its help and the options it refuses, without
// starting QEMU.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ScriptRun {
  int status = -1;
  std::string out;  // standard output and error together
};

ScriptRun RunOvmfRun(const std::string &args, const std::string &env = "") {
  ScriptRun r;
  FILE *p = popen((env + " '" OVMF_RUN_SCRIPT "' " + args + " 2>&1 </dev/null").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(OvmfRun, HelpDescribesEveryOption) {
  ScriptRun r = RunOvmfRun("--help");
  EXPECT_EQ(r.status, 0);
  for (const char *option : {"--driver", "--handover", "--setup-data", "--board-forms", "--board-defaults", "--target", "--expect",
                             "--reject", "--on", "--boot-timeout", "--quiet", "--deadline", "--keep", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
  EXPECT_EQ(r.out.find("set -euo"), std::string::npos) << r.out;
}

TEST(OvmfRun, BadOptionValuesAreNamed) {
  const std::string images = std::string("--driver '") + OVMF_RUN_SCRIPT + "' --handover '" + OVMF_RUN_SCRIPT + "' ";
  struct Case {
    std::string args;
    const char *message;
  } cases[] = {
      {"", "--driver is needed"},
      {"--driver", "--driver needs a value"},
      {"--driver /no/such/image.efi", "--driver /no/such/image.efi: no such file"},
      {images + "--target /no/such/target.efi", "--target /no/such/target.efi: no such file"},
      {images + "--deadline 0", "--deadline needs whole seconds from 1 to 86400, got \"0\""},
      {images + "--deadline soon", "--deadline needs whole seconds"},
      {images + "--quiet 0", "--quiet needs whole seconds from 1 to 86400, got \"0\""},
      {images + "--quiet", "--quiet needs a value"},
      {images + "--board-forms /no/such/forms.hpk", "--board-forms /no/such/forms.hpk: no such file"},
      {images + "--boot-timeout 66", "--boot-timeout needs whole seconds from 0 to 65, got \"66\""},
      {images + "--boot-timeout -1", "--boot-timeout needs whole seconds"},
      {images + "--on 'HANDOVER'", "--on needs 2 values"},
      {images + "--keep '" OVMF_RUN_SCRIPT "'", "--keep " OVMF_RUN_SCRIPT " is not a folder"},
      {images + "--fast", "unknown option --fast"},
  };
  for (const Case &c : cases) {
    ScriptRun r = RunOvmfRun(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find("ovmf_run: " + std::string(c.message)), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.find("unbound variable"), std::string::npos) << c.args << "\n" << r.out;
  }
}

// A stand-in for QEMU on the PATH: it writes "line N" to the serial file
// every half second, as many lines as FAKE_LINES says, then waits
// FAKE_HANG seconds and exits as a machine that powered off. The run's
// time follows the console: a console that goes on showing lines is no
// failure however long it runs, one that falls silent is stopped after
// --quiet seconds, and --deadline caps any run.
class FakeQemu : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ovmf-run-fake-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const std::filesystem::path fake = dir_ / "qemu-system-x86_64";
    std::ofstream(fake) << "#!/usr/bin/env bash\n"
                           "serial=''\n"
                           "for a in \"$@\"; do case \"$a\" in file:*) serial=${a#file:} ;; esac; done\n"
                           "for ((i = 1; i <= FAKE_LINES; i++)); do echo \"line $i\" >>\"$serial\"; sleep 0.5; done\n"
                           "sleep \"$FAKE_HANG\"\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  ScriptRun Run(int lines, int hang, const std::string &limits) {
    const std::string images = std::string("--driver '") + OVMF_RUN_SCRIPT + "' --handover '" + OVMF_RUN_SCRIPT + "' ";
    return RunOvmfRun(images + limits, "PATH='" + dir_.string() + "':\"$PATH\" FAKE_LINES=" + std::to_string(lines) +
                                           " FAKE_HANG=" + std::to_string(hang));
  }
  std::filesystem::path dir_;
};

TEST_F(FakeQemu, TheRunsTimeFollowsTheConsolesProgress) {
  if (!std::filesystem::exists("/usr/share/OVMF")) GTEST_SKIP() << "OVMF is not installed";
  // Lines for four seconds, twice the quiet limit: the run goes on.
  ScriptRun going = Run(8, 0, "--quiet 2 --expect 'line 8'");
  EXPECT_EQ(going.status, 0) << going.out;
  EXPECT_NE(going.out.find("ovmf_run: PASS"), std::string::npos) << going.out;
  // Silent after its first line: stopped once the quiet limit has passed.
  ScriptRun silent = Run(1, 30, "--quiet 2");
  EXPECT_EQ(silent.status, 1) << silent.out;
  EXPECT_NE(silent.out.find("ovmf_run: FAIL: the console showed nothing new for 2s"), std::string::npos) << silent.out;
  // Progress without end: the cap stops it.
  ScriptRun endless = Run(60, 0, "--quiet 5 --deadline 2");
  EXPECT_EQ(endless.status, 1) << endless.out;
  EXPECT_NE(endless.out.find("ovmf_run: FAIL: the machine was still running after the 2s deadline"), std::string::npos) << endless.out;
}

}  // namespace
