// What one password check costs: VerifyHashedPasswordField of the stored
// form (PASSWORD_HASH_ITERATIONS rounds of PBKDF2-HMAC-SHA256), and PBKDF2 of
// the same input at other round counts, from which the count is chosen (one
// check should take about 50 ms on a current processor).
#include <benchmark/benchmark.h>

#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>

#include "support/password_hash.h"

namespace {

const CHAR16 kText[] = u"CORRECT HORSE 42";
const UINT8 kSalt[PASSWORD_HASH_SALT_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_VerifyStoredField(benchmark::State &state) {
  UINT8 field[PASSWORD_FIELD_SIZE];
  if (EFI_ERROR(HashPasswordFieldWithSalt(kText, PASSWORD_MAX_CHARS, kSalt, field))) state.SkipWithError("hash failed");
  for (auto _ : state) benchmark::DoNotOptimize(VerifyHashedPasswordField(field, sizeof(field), kText, PASSWORD_MAX_CHARS));
  state.counters["iterations"] = PASSWORD_HASH_ITERATIONS;
}
BENCHMARK(BM_VerifyStoredField)->Unit(benchmark::kMillisecond);

void BM_Pbkdf2Rounds(benchmark::State &state) {
  mbedtls_md_context_t md;
  mbedtls_md_init(&md);
  mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), 1);
  UINT8 key[PASSWORD_HASH_KEY_SIZE];
  for (auto _ : state)
    benchmark::DoNotOptimize(mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char *>(kText), 32, kSalt, sizeof(kSalt),
                                                       static_cast<unsigned>(state.range(0)), sizeof(key), key));
  mbedtls_md_free(&md);
}
BENCHMARK(BM_Pbkdf2Rounds)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
