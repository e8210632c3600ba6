// fw_capsule: makes signed board firmware images.
//
//   fw_capsule image KEY.pem OUT [--model M] [--version A B] [--date D]
//              [--driver FILE] [--lzma] [--capsule] [--unsigned]
//       a board image (a volume with the flash driver and the identity
//       file), optionally inside the update capsule's header, signed with
//       the private key KEY.pem (ahead of it, the authentication record)
//   fw_capsule digest KEY.pem OUT.h SYMBOL
//       a header defining SYMBOL as the SHA-256 of the key's public modulus
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tools/capsule/capsule_image.h"

namespace {

void Write(const std::string &path, const capsule::Bytes &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

capsule::Bytes Read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return capsule::Bytes(std::istreambuf_iterator<char>(in), {});
}

int Usage() {
  std::cerr << "usage: fw_capsule image KEY.pem OUT [--model M] [--version A B] [--date D] [--driver FILE] [--lzma] [--capsule] [--unsigned]\n"
               "       fw_capsule digest KEY.pem OUT.h SYMBOL\n";
  return 2;
}

}  // namespace

int main(int argc, char **argv) try {
  if (argc < 4) return Usage();
  std::string command = argv[1], key = argv[2], out = argv[3];
  if (command == "digest") {
    if (argc != 5) return Usage();
    capsule::Bytes d = capsule::PublicKeyDigest(key);
    std::string text = "// Made by the build from its test key; not to be edited.\n#pragma once\n#define " + std::string(argv[4]) + " {";
    for (size_t i = 0; i < d.size(); ++i) {
      char byte[8];
      std::snprintf(byte, sizeof(byte), "0x%02x%s", d[i], i + 1 < d.size() ? ", " : "");
      text += byte;
    }
    text += "}\n";
    Write(out, capsule::Bytes(text.begin(), text.end()));
    return 0;
  }
  if (command != "image") return Usage();
  capsule::BoardInfo info;
  bool wrap = false, sign = true;
  for (int i = 4; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
      return argv[++i];
    };
    if (a == "--model") info.model = next();
    else if (a == "--version") { info.version1 = next(); info.version2 = next(); }
    else if (a == "--date") info.date = next();
    else if (a == "--driver") info.driver = Read(next());
    else if (a == "--lzma") info.lzma = true;
    else if (a == "--capsule") wrap = true;
    else if (a == "--unsigned") sign = false;
    else return Usage();
  }
  capsule::Bytes image = capsule::BoardImage(info);
  if (wrap) image = capsule::WrapInCapsule(image);
  Write(out, sign ? capsule::Sign(image, key) : image);
  return 0;
} catch (const std::exception &e) {
  std::cerr << "fw_capsule: " << e.what() << "\n";
  return 1;
}
