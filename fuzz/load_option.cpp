// Load options: the input is the data of a Boot#### (and a Driver####)
// variable. ParseLoadOption must keep every part it hands back inside the
// data; the boot option list built from the variable is then read the ways
// the boot menu reads it.
#include "fuzz_host.h"

using fuzzhost::DriverHost;

namespace {

void CheckView(const uint8_t *data, size_t size, const LOAD_OPTION_VIEW &view) {
  const uint8_t *end = data + size;
  auto inside = [&](const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    return b >= data && b <= end && n <= static_cast<size_t>(end - b);
  };
  if (!inside(view.Description, (view.DescriptionLength + 1) * sizeof(CHAR16))) fuzzhost::Fail("description outside the data");
  if (view.Description[view.DescriptionLength] != 0) fuzzhost::Fail("description not terminated where its length says");
  if (!inside(view.FilePathList, view.FilePathListLength)) fuzzhost::Fail("file path list outside the data");
  if (view.OptionalDataSize != 0 && !inside(view.OptionalData, view.OptionalDataSize)) fuzzhost::Fail("optional data outside the data");
  if (reinterpret_cast<const uint8_t *>(view.FilePathList) + view.FilePathListLength + view.OptionalDataSize != end)
    fuzzhost::Fail("the parts do not add up to the data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy of exactly the input's size, so that ASan sees any read past it.
  std::vector<uint8_t> copy(data, data + size);
  LOAD_OPTION_VIEW view{};
  if (ParseLoadOption(copy.data(), copy.size(), &view) == EFI_SUCCESS) CheckView(copy.data(), copy.size(), view);

  DriverHost &host = DriverHost::Get();
  host.Begin();
  fuzzhost::Part part(data, size);
  host.Put(u"Boot0001", part);
  host.Put(u"Driver0001", part);
  const uint8_t order[] = {1, 0};
  host.Put(u"BootOrder", order);
  EnumerateBootOptions();
  for (UINTN i = 0; i < BootOptionCount; ++i) (void)GetBootOptionName(&BootOptionList[i]);
  UINT16 items = CountBootMenuItems();
  for (UINT16 i = 0; i <= items; ++i)
    for (UINT8 inOrder = 0; inOrder < 2; ++inOrder) {
      (void)GetBootMenuItemName(i, 0, inOrder);
      (void)IsBootMenuItemDisabled(i, 0, inOrder, 1);
    }
  DriverHost::FreeEngineCaches();
  host.End();
  return 0;
}
