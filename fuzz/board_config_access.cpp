// The config access the hand-over gives the board's form sets on a
// firmware: the input is a configuration string (UCS-2, two bytes a
// character), given to RouteConfig and as a request to ExtractConfig of a
// form set with one buffer varstore over a variable of the store. Neither
// reads past the string, a refusal writes nothing, a progress stays inside
// the string, and nothing is left in pool but the results it hands back.
#include <cstring>

#include "firmware/handover/board_forms.h"
#include "fuzz_host.h"
#include "uefi/ifr.h"
#include "uefi/protocols/hii_config_access.h"

// The access itself is part of the hand-over application, which no host
// library holds: its one source is compiled into this target.
#include "firmware/handover/board_forms.cpp"

namespace {

// A form package with one varstore: "Store" of 16 bytes, of the fuzz vendor.
std::vector<uint8_t> FormPackage() {
  std::vector<uint8_t> p(4, 0);
  const char name[] = "Store";
  std::vector<uint8_t> op(offsetof(EFI_IFR_VARSTORE, Name) + sizeof name, 0);
  op[0] = EFI_IFR_VARSTORE_OP;
  op[1] = static_cast<uint8_t>(op.size());
  std::memcpy(op.data() + offsetof(EFI_IFR_VARSTORE, Guid), &fuzzhost::kVendor, sizeof(EFI_GUID));
  op[offsetof(EFI_IFR_VARSTORE, VarStoreId)] = 1;
  op[offsetof(EFI_IFR_VARSTORE, Size)] = 16;
  std::memcpy(op.data() + offsetof(EFI_IFR_VARSTORE, Name), name, sizeof name);
  p.insert(p.end(), op.begin(), op.end());
  const uint32_t length = static_cast<uint32_t>(p.size());
  p[0] = static_cast<uint8_t>(length);
  p[1] = static_cast<uint8_t>(length >> 8);
  p[2] = static_cast<uint8_t>(length >> 16);
  p[3] = EFI_HII_PACKAGE_FORMS;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzhost::DriverHost &host = fuzzhost::DriverHost::Get();
  static EFI_HII_CONFIG_ACCESS_PROTOCOL *access = [] {
    const std::vector<uint8_t> package = FormPackage();
    return NewBoardConfigAccess(package.data(), package.size(), 0);
  }();
  if (access == nullptr) fuzzhost::Fail("no config access");
  host.Begin();
  const std::vector<uint8_t> stored(16, 0x5A);
  host.Put(u"Store", stored, fuzzhost::kVendor, 7);
  // The string with its null, in a buffer of its own exact size.
  std::vector<CHAR16> text(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) text[i / 2] = static_cast<CHAR16>(data[i] | data[i + 1] << 8);
  for (size_t i = 0; i < text.size() - 1; ++i)
    if (text[i] == 0) text[i] = u'&';
  const CHAR16 *end = text.data() + text.size() - 1;
  EFI_STRING progress = nullptr;
  const EFI_STATUS routed = access->RouteConfig(access, text.data(), &progress);
  if (progress < text.data() || progress > end) fuzzhost::Fail("RouteConfig's progress is outside the string");
  if (EFI_ERROR(routed) && host.Store().Data(u"Store", fuzzhost::kVendor) != stored) fuzzhost::Fail("a refused configuration wrote");
  EFI_STRING results = nullptr;
  const EFI_STATUS extracted = access->ExtractConfig(access, text.data(), &progress, &results);
  if (progress < text.data() || progress > end) fuzzhost::Fail("ExtractConfig's progress is outside the string");
  if (EFI_ERROR(extracted) != (results == nullptr)) fuzzhost::Fail("results and status disagree");
  if (results != nullptr && gSupportBS->FreePool(results) != EFI_SUCCESS) fuzzhost::Fail("the results cannot be freed");
  host.End();
  return 0;
}
