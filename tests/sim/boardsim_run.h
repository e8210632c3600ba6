// Runs boardsim in a fresh folder with a script and collects its exit
// status, event lines and error output.
#pragma once

#include <png.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace simtest {

struct SimRun {
  int status = -1;
  std::string out;  // event lines
  std::string err;
  bool HasEvent(const std::string &kind_and_details) const { return out.find(" " + kind_and_details) != std::string::npos; }
  // The run's last line is its end line.
  std::string LastLine() const {
    size_t end = out.size() > 0 && out.back() == '\n' ? out.size() - 1 : out.size();
    size_t start = out.rfind('\n', end == 0 ? 0 : end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
  }
};

inline std::string Slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes from a text of hexadecimal digit pairs (the NVRAM file's data).
inline std::string Unhex(const std::string &hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

class BoardsimTest : public ::testing::Test {
 protected:
  // The data of a variable in the run's NVRAM file (empty when it is not there).
  std::string NvramData(const std::string &name) {
    std::string nvram = Slurp(dir / "nvram.txt");
    std::string key = "\"" + name + "\" ";
    size_t at = nvram.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return Unhex(nvram.substr(at, nvram.find('\n', at) - at));
  }

  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() / ("boardsim-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                                                    std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The drives folder that --drives names must exist; boardsim fills it.
    std::filesystem::create_directories(dir / "drives");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void WriteFile(const std::string &name, const std::string &text) { std::ofstream(dir / name, std::ios::binary) << text; }

  // Runs boardsim with the script text (written as script.txt) and arguments.
  SimRun Boardsim(const std::string &script, const std::string &args = "") {
    WriteFile("script.txt", script);
    return RunShell("cd '" + dir.string() + "' && '" BOARDSIM_PATH "' --script script.txt --nvram nvram.txt --drives drives " + args +
                    " 2>err.txt");
  }

  // Runs a shell command that writes its error output to err.txt in the folder.
  SimRun RunShell(const std::string &cmd) {
    SimRun r;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = Slurp(dir / "err.txt");
    return r;
  }

  // The pixels (0xRRGGBB) of the rectangle [X0, X1) x [Y0, Y1) of a
  // screenshot as wide as the board's screen that pass Test.
  template <typename Test>
  static size_t CountPixels(const std::vector<uint32_t> &Picture, size_t X0, size_t Y0, size_t X1, size_t Y1, Test &&Pass) {
    size_t n = 0;
    for (size_t y = Y0; y < Y1; ++y)
      for (size_t x = X0; x < X1; ++x) n += Pass(Picture[y * kScreenWidth + x]) ? 1 : 0;
    return n;
  }
  static constexpr size_t kScreenWidth = 1024;
  static uint32_t Red(uint32_t C) { return (C >> 16) & 0xFF; }
  static uint32_t Green(uint32_t C) { return (C >> 8) & 0xFF; }
  static uint32_t Blue(uint32_t C) { return C & 0xFF; }

  // The picture of a PNG file as 0xRRGGBB values; empty when unreadable.
  std::vector<uint32_t> ReadPng(const std::filesystem::path &path, png_uint_32 &width, png_uint_32 &height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return out;
  }

  std::filesystem::path dir;
};

}  // namespace simtest
