// ovmf_run.sh's command line: its help and the options it refuses, without
// starting QEMU.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ScriptRun {
  int status = -1;
  std::string out;  // standard output and error together
};

ScriptRun RunOvmfRun(const std::string &args) {
  ScriptRun r;
  FILE *p = popen(("'" OVMF_RUN_SCRIPT "' " + args + " 2>&1 </dev/null").c_str(), "r");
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

}  // namespace
