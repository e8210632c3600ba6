#include "tools/capsule/capsule_image.h"

#include <lzma.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha256.h>

#include <cstring>
#include <stdexcept>

#include "gui/pages/features/image_search.h"
#include "uefi/image_authentication.h"

namespace capsule {

namespace {

constexpr EFI_GUID kFileSystem2 = {0x8c8ce578, 0x8a3d, 0x4f1c, {0x99, 0x35, 0x89, 0x61, 0x85, 0xc3, 0x2d, 0xd3}};

void Put16(Bytes &b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put24(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 3; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void Put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void Put64(Bytes &b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void PutGuid(Bytes &b, size_t at, const EFI_GUID &g) { std::memcpy(b.data() + at, &g, sizeof(g)); }
void Append(Bytes &to, const Bytes &from) { to.insert(to.end(), from.begin(), from.end()); }

struct Key {
  mbedtls_pk_context pk;
  explicit Key(const std::string &path) {
    mbedtls_pk_init(&pk);
    if (mbedtls_pk_parse_keyfile(&pk, path.c_str(), nullptr) != 0 || mbedtls_pk_get_type(&pk) != MBEDTLS_PK_RSA ||
        mbedtls_rsa_get_len(mbedtls_pk_rsa(pk)) != FW_AUTH_RSA2048_BYTES)
      throw std::runtime_error("not an RSA-2048 private key: " + path);
  }
  ~Key() { mbedtls_pk_free(&pk); }
  Bytes Modulus() {
    Bytes n(FW_AUTH_RSA2048_BYTES);
    if (mbedtls_rsa_export_raw(mbedtls_pk_rsa(pk), n.data(), n.size(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0) != 0)
      throw std::runtime_error("the key's modulus cannot be read");
    return n;
  }
};

}  // namespace

Bytes Section(uint8_t type, const Bytes &body) {
  bool large = body.size() + 4 >= 0xFFFFFF;
  size_t header = large ? 8 : 4;
  Bytes s(header, 0);
  if (large) {
    Put24(s, 0, 0xFFFFFF);
    Put32(s, 4, static_cast<uint32_t>(body.size() + header));
  } else {
    Put24(s, 0, static_cast<uint32_t>(body.size() + header));
  }
  s[3] = type;
  Append(s, body);
  return s;
}

Bytes LzmaAlone(const Bytes &data) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("LZMA preset");
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&stream, &options) != LZMA_OK) throw std::runtime_error("LZMA encoder");
  Bytes out(data.size() + data.size() / 2 + 1024);
  stream.next_in = data.data();
  stream.avail_in = data.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
  size_t produced = out.size() - stream.avail_out;
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) throw std::runtime_error("LZMA encoding");
  out.resize(produced);
  // The encoder leaves the size unknown; the image's header states it.
  Put64(out, 5, data.size());
  return out;
}

Bytes CompressionSection(const Bytes &body, bool lzma) {
  Bytes fields(5, 0);
  Put32(fields, 0, static_cast<uint32_t>(body.size()));
  fields[4] = lzma ? 2 : 0;
  Append(fields, lzma ? LzmaAlone(body) : body);
  return Section(SECTION_COMPRESSION, fields);
}

Bytes GuidDefinedSection(const EFI_GUID &definition, const Bytes &body) {
  Bytes fields(20, 0);
  PutGuid(fields, 0, definition);
  Put16(fields, 16, 4 + 20);
  Append(fields, body);
  return Section(SECTION_GUID_DEFINED, fields);
}

Bytes File(const EFI_GUID &name, uint8_t type, const Bytes &data) {
  bool large = data.size() + 24 > 0xFFFFFF;
  size_t header = large ? 32 : 24;
  Bytes f(header, 0);
  PutGuid(f, 0, name);
  f[18] = type;
  f[19] = large ? 0x01 : 0x00;
  if (large)
    Put64(f, 24, data.size() + header);
  else
    Put24(f, 20, static_cast<uint32_t>(data.size() + header));
  uint8_t sum = 0;
  for (size_t i = 0; i < header; ++i) sum += f[i];
  f[16] = static_cast<uint8_t>(0x100 - sum);  // header checksum (State and file checksum counted as 0)
  f[17] = 0xAA;                               // no file checksum
  f[23] = 0xF8;                               // constructed, header valid, data valid
  Append(f, data);
  return f;
}

Bytes Volume(const std::vector<Bytes> &files) {
  Bytes v(72, 0);
  PutGuid(v, 16, kFileSystem2);
  std::memcpy(v.data() + 40, "_FVH", 4);
  Put32(v, 44, 0x0004FEFF);
  Put16(v, 48, 72);
  v[55] = 2;
  for (const Bytes &f : files) {
    while (v.size() % 8 != 0) v.push_back(0xFF);
    Append(v, f);
  }
  size_t length = (v.size() + 4095) / 4096 * 4096;
  v.resize(length, 0xFF);
  Put64(v, 32, length);
  Put32(v, 56, static_cast<uint32_t>(length / 4096));
  Put32(v, 60, 4096);
  uint16_t sum = 0;
  for (size_t i = 0; i < 72; i += 2) sum += static_cast<uint16_t>(v[i] | (v[i + 1] << 8));
  Put16(v, 50, static_cast<uint16_t>(0x10000 - sum));
  return v;
}

Bytes BoardImage(const BoardInfo &info) {
  Bytes identity(64, 0);
  const std::string *fields[4] = {&info.model, &info.version1, &info.version2, &info.date};
  for (int i = 0; i < 4; ++i) std::memcpy(identity.data() + 16 * i, fields[i]->data(), std::min<size_t>(fields[i]->size(), 15));
  Bytes driverSections = Section(SECTION_PE32, info.driver);
  if (info.lzma) driverSections = CompressionSection(driverSections, true);
  constexpr uint8_t kDriverFile = 0x07;
  return Volume({File(kBoardIdentityFile, FFS_TYPE_RAW, identity), File(FLASH_DRIVER_FILE_GUID, kDriverFile, driverSections)});
}

Bytes WrapInCapsule(const Bytes &image) {
  Bytes c(32, 0);
  PutGuid(c, 0, UPDATE_CAPSULE_GUID);
  Put32(c, 16, 32);
  Put32(c, 24, static_cast<uint32_t>(image.size() + 32));
  Put16(c, 28, 32);
  Append(c, image);
  return c;
}

Bytes PublicKeyDigest(const std::string &keyPath) {
  Key key(keyPath);
  Bytes n = key.Modulus();
  Bytes digest(32);
  if (mbedtls_sha256_ret(n.data(), n.size(), digest.data(), 0) != 0) throw std::runtime_error("SHA-256");
  return digest;
}

Bytes Sign(const Bytes &image, const std::string &keyPath, uint64_t monotonicCount) {
  Key key(keyPath);
  Bytes out(FW_AUTH_HEADER_BYTES, 0);
  Put64(out, FW_AUTH_MONOTONIC_COUNT_OFFSET, monotonicCount);
  Put32(out, FW_AUTH_CERT_LENGTH_OFFSET, FW_AUTH_RSA2048_SHA256_CERT_LENGTH);
  Put16(out, FW_AUTH_CERT_REVISION_OFFSET, WIN_CERT_REVISION_2_0);
  Put16(out, FW_AUTH_CERT_TYPE_OFFSET, WIN_CERT_TYPE_EFI_GUID);
  PutGuid(out, FW_AUTH_CERT_GUID_OFFSET, EFI_CERT_TYPE_RSA2048_SHA256_GUID);
  PutGuid(out, FW_AUTH_HASH_TYPE_OFFSET, EFI_HASH_ALGORITHM_SHA256_GUID);
  Bytes n = key.Modulus();
  std::memcpy(out.data() + FW_AUTH_PUBLIC_KEY_OFFSET, n.data(), n.size());
  // The signed data: the image, then the monotonic count.
  unsigned char hash[32];
  mbedtls_sha256_context sha;
  mbedtls_sha256_init(&sha);
  mbedtls_sha256_starts_ret(&sha, 0);
  mbedtls_sha256_update_ret(&sha, image.data(), image.size());
  mbedtls_sha256_update_ret(&sha, out.data() + FW_AUTH_MONOTONIC_COUNT_OFFSET, 8);
  mbedtls_sha256_finish_ret(&sha, hash);
  mbedtls_sha256_free(&sha);
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  mbedtls_entropy_init(&entropy);
  mbedtls_ctr_drbg_init(&drbg);
  int rc = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
  mbedtls_rsa_context *rsa = mbedtls_pk_rsa(key.pk);
  mbedtls_rsa_set_padding(rsa, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_SHA256);
  if (rc == 0)
    rc = mbedtls_rsa_pkcs1_sign(rsa, mbedtls_ctr_drbg_random, &drbg, MBEDTLS_RSA_PRIVATE, MBEDTLS_MD_SHA256, 32, hash,
                                out.data() + FW_AUTH_SIGNATURE_OFFSET);
  mbedtls_ctr_drbg_free(&drbg);
  mbedtls_entropy_free(&entropy);
  if (rc != 0) throw std::runtime_error("signing failed");
  Append(out, image);
  return out;
}

}  // namespace capsule
