// libFuzzer target: a .CMO user profile as the board's profile module reads
// it from a USB drive: any size and content is either refused with a reason
// or taken whole, every record inside the file, without a read past it; a
// taken profile writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_host.h"
#include "platform/devices/user_profile/user_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const host::ProfileIdentity identity;
  std::vector<host::ProfileRecord> records;
  // A copy of exactly the input's bytes, so that a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const int64_t result = host::ReadProfileImage(bytes.data(), bytes.size(), identity, &records);
  if (result != host::kProfileLoaded) {
    if (result < host::kProfileOtherControlVersion || result > host::kProfileDamaged) fuzzhost::Fail("an unknown reason");
    if (!records.empty()) fuzzhost::Fail("records of a refused file");
    return 0;
  }
  if (records.empty() || records.size() > host::kMaxProfileRecords) fuzzhost::Fail("a record count out of range");
  if (host::MakeProfileImage(identity, records) != bytes) fuzzhost::Fail("a taken profile that does not write back the same");
  return 0;
}
