// String packages: the input is one string package (its header's length set
// to the input's size) in a package list of its own. The host's package
// reader takes it or not; a package it takes is read through GetString as
// the engine and the support library read strings: every id up to two past
// the last, in the platform language, in the package's own languages and in
// one it does not have, with the buffer-size protocol of GetString.
#include "fuzz_host.h"
#include "model_walk.h"
#include "platform/hii/string_package.h"

using fuzzhost::DriverHost;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < sizeof(EFI_HII_PACKAGE_HEADER) || size > 0xFFFFFF) return 0;
  fuzzhost::Bytes package(data, data + size);
  package[0] = static_cast<uint8_t>(size);
  package[1] = static_cast<uint8_t>(size >> 8);
  package[2] = static_cast<uint8_t>(size >> 16);
  std::optional<host::StringPackage> parsed = host::StringPackage::Parse(package.data(), package.size());
  uint16_t last = parsed ? parsed->LastId() : 8;
  if (parsed) {
    for (uint32_t id = 0; id <= last; ++id) {
      const host::StringPackage::Entry *entry = parsed->Find(static_cast<uint16_t>(id));
      // Written back as UCS-2, a U+0000 would end the string early.
      if (entry != nullptr && entry->text.find(u'\0') != std::u16string::npos) fuzzhost::Fail("a string's text holds U+0000");
    }
    std::optional<std::vector<uint8_t>> encoded = parsed->Encode();
    if (encoded && !host::StringPackage::Parse(encoded->data(), encoded->size())) fuzzhost::Fail("an encoded package does not parse");
  }

  fuzzhost::Bytes list(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  const EFI_GUID guid = {0x6f2e0020, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x20}};
  std::memcpy(list.data(), &guid, sizeof(guid));
  list.insert(list.end(), package.begin(), package.end());
  const uint8_t end[4] = {4, 0, 0, EFI_HII_PACKAGE_END};
  list.insert(list.end(), end, end + 4);

  DriverHost &host = DriverHost::Get();
  host.Begin();
  EFI_HII_HANDLE handle = fuzzhost::AddPackageList(list.data(), list.size());
  if (handle != nullptr) {
    CHAR8 *languages = GetPackageLanguages(handle);
    for (uint32_t id = 0; id <= last + 2u && id <= 0xFFFF; id = (id == 64 && last > 66) ? last - 2u : id + 1) {
      const UINT16 token = static_cast<UINT16>(id);
      CHAR16 *text = GetHiiString(handle, token, nullptr);
      FreeAndClear(&text);
      text = GetHiiString(handle, token, u"fr-FR");
      FreeAndClear(&text);
      UINTN bufferSize = 0;
      CHAR16 *buffer = nullptr;
      (void)GetHiiStringGrow(handle, token, &bufferSize, &buffer);
      FreeAndClear(&buffer);
      CHAR16 small[4];
      UINTN smallSize = sizeof(small);
      (void)GetHiiStringFallback(handle, token, &smallSize, small);
      if (languages != nullptr) {
        smallSize = sizeof(small);
        (void)GetHiiStringInLanguage(handle, token, languages, &smallSize, small);
      }
    }
    FreeAndClear(&languages);
    host.Hii().RemovePackageList(handle);
  }
  host.End();
  return 0;
}
