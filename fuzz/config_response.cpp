// Config-string responses: the input is a text (one character a byte) that
// another driver's Config Access answers every ExtractConfig with. A form
// set of that driver with a buffer and a name/value varstore is built into
// the page model, so the engine reads its varstores through the answer
// (directly for name/value, through configuration routing for the buffer);
// the same text goes through the engine's response checks and hex readers
// and through the host's config-string codec (ConfigToBlock, RouteConfig,
// GetAltConfig and the parsers they use).
#include <string>

#include "engine/forms/config_strings.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "model_walk.h"
#include "platform/hii/config_string.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/protocols/hii_config_access.h"
#include "uefi/protocols/hii_config_routing.h"

using fuzzhost::DriverHost;

namespace {

constexpr EFI_GUID kFormSet = {0x6f2e0030, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x30}};
// GetAltConfig in EngineChecks asks for this GUID with the name "Buffer", so both must stay the
// same as in the VarStore call that declares the buffer store.
constexpr EFI_GUID kBufferStore = {0x6f2e0031, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x31}};
constexpr EFI_GUID kNameValueStore = {0x6f2e0032, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x32}};

// The text Extract answers with. It is a global because the protocol function has no other way to
// reach the current input; the entry point sets it anew for each input before the engine runs.
std::u16string gAnswer;

// Answers each request alike, whatever it asks for: the current text is copied into a new pool
// block, which becomes the caller's to free. On a failed allocation Results is left untouched.
EFI_STATUS EFIAPI Extract(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *Request, EFI_STRING *Progress, EFI_STRING *Results) {
  if (Progress != nullptr) *Progress = const_cast<EFI_STRING>(Request);
  if (Results == nullptr) return EFI_INVALID_PARAMETER;
  VOID *text = nullptr;
  // One character more than the text, for the terminator that c_str() supplies: 5 characters take
  // 12 bytes, and an empty answer still takes 2.
  if (gEngineBS->AllocatePool(EfiBootServicesData, (gAnswer.size() + 1) * sizeof(CHAR16), &text) != EFI_SUCCESS) return EFI_OUT_OF_RESOURCES;
  std::memcpy(text, gAnswer.c_str(), (gAnswer.size() + 1) * sizeof(CHAR16));
  *Results = static_cast<EFI_STRING>(text);
  return EFI_SUCCESS;
}

// Accepts any configuration and stores nothing, so what is routed here can't change a later
// answer.
EFI_STATUS EFIAPI Route(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *Configuration, EFI_STRING *Progress) {
  if (Progress != nullptr) *Progress = const_cast<EFI_STRING>(Configuration);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, EFI_BROWSER_ACTION, EFI_QUESTION_ID, UINT8, EFI_IFR_TYPE_VALUE *,
                           EFI_BROWSER_ACTION_REQUEST *) {
  return EFI_UNSUPPORTED;
}

// The driver (its handle with a device path and Config Access) and its form
// set, published once.
struct AnsweringDriver {
  // The protocol interfaces are installed by address, so this table and the path must stay in
  // place for as long as the handle carries them.
  EFI_HII_CONFIG_ACCESS_PROTOCOL access{Extract, Route, Callback};
  host::DevicePath path = testcommon::VendorPath(0x30);
  EFI_HANDLE handle = nullptr;
  EFI_HII_HANDLE hii = nullptr;

  AnsweringDriver() {
    EFI_BOOT_SERVICES *bs = DriverHost::Get().Machine().BootServices();
    // The first call gets a null handle and creates one; the second adds Config Access to that
    // same handle.
    if (bs->InstallProtocolInterface(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, path.get()) != EFI_SUCCESS ||
        bs->InstallProtocolInterface(&handle, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &access) != EFI_SUCCESS)
      fuzzhost::Fail("the answering driver does not install");
    ifr::Builder b;
    b.FormSet(kFormSet, b.Str(u"Answers"), b.Str(u"Help"), [&] {
      b.VarStore(kBufferStore, 1, 16, "Buffer");
      b.VarStoreNameValue(2, kNameValueStore);
      b.Form(1, b.Str(u"Main"), [&] {
        b.Numeric({.prompt = b.Str(u"Word"), .id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 1);
        b.OneOf({.prompt = b.Str(u"Byte"), .id = 2, .varStore = 1, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_1, [&] {
          b.Option(b.Str(u"Off"), ifr::Value::U8(0), EFI_IFR_OPTION_DEFAULT);
          b.Option(b.Str(u"On"), ifr::Value::U8(1));
        });
        // In a name/value varstore a question is found by name, so varOffset carries the string id
        // of "Speed" and not a byte offset. The buffer questions above use real offsets: Word
        // covers bytes 0 and 1, Byte is at 2.
        b.Numeric({.prompt = b.Str(u"Named"), .id = 3, .varStore = 2, .varOffset = b.Str(u"Speed")}, EFI_IFR_NUMERIC_SIZE_4, 0, 0xFFFFFFFF, 1);
        b.String({.prompt = b.Str(u"Label"), .id = 4, .varStore = 2, .varOffset = b.Str(u"Label")}, 0, 12);
      });
    });
    hiipack::Bytes list = b.PackageList();
    // Needs the handle made above: it ties the form set to the driver whose Config Access gives
    // the answers.
    hii = fuzzhost::AddPackageList(list.data(), list.size(), handle);
    if (hii == nullptr) fuzzhost::Fail("the answering driver's form set is refused");
  }
};

// Uses only the text and locals, so it can run outside the host's Begin and End. Most results are
// dropped, since any text may be refused; what is checked is that each config found lies inside
// the text.
void HostCodec(const std::u16string &text) {
  using namespace host::cfg;
  std::vector<Block> blocks;
  uint64_t needed = 0;
  size_t progress = 0, stop = 0, error = 0, end = 0;
  (void)ParseResponse(text, kMaxResponseBlockBytes, &blocks, &needed, &progress);
  for (size_t start : ConfigStarts(text)) {
    if (start > text.size()) fuzzhost::Fail("a config starts past the text");
    size_t last = ConfigEnd(text, start);
    if (last < start || last > text.size()) fuzzhost::Fail("a config ends outside the text");
    Header header;
    // Only a header that parses sets the position from which the alternative config and the blocks
    // are read.
    if (ParseHeader(text, start, &header, &end)) {
      (void)AltCfgAt(text, end, &stop);
      blocks.clear();
      (void)ParseBlocks(text, end, true, 64, &blocks, &stop, &error);
      // The list is shared by both parses, so it is emptied again before the second one, which
      // runs with the other flag value and a larger limit.
      blocks.clear();
      (void)ParseBlocks(text, end, false, kMaxResponseBlockBytes, &blocks, &stop, &error);
    }
  }
  uint8_t block[64] = {};
  std::u16string out;
  (void)RequestToConfig(text, block, sizeof(block), &out, &progress);
}

void EngineChecks(const std::u16string &text) {
  (void)CheckConfigResponse(text.c_str(), FALSE);
  (void)CheckConfigResponse(text.c_str(), TRUE);
  // Starts with no buffer; the three hex readers then share this pointer and size, so the later
  // ones meet what the earlier ones left. One release at the end covers them all.
  UINT8 *buffer = nullptr;
  UINTN size = 0;
  (void)HexToBufferGrow(&buffer, &size, text.c_str());
  (void)HexToValue(&buffer, &size, text.c_str(), 2);
  (void)HexToValue(&buffer, &size, text.c_str(), 24);
  FreeAndClear(&buffer);

  EFI_HII_CONFIG_ROUTING_PROTOCOL *routing = gHiiConfigRouting;
  if (routing == nullptr) return;
  UINT8 block[64] = {};
  // Passed by address: it tells ConfigToBlock how much room the block has.
  UINTN blockSize = sizeof(block);
  EFI_STRING progress = nullptr;
  (void)routing->ConfigToBlock(routing, text.c_str(), block, &blockSize, &progress);
  (void)routing->RouteConfig(routing, text.c_str(), &progress);
  EFI_STRING alt = nullptr;
  const UINT16 altId = 0;
  // The alternative config is a result handed to the caller, so it is freed here, and only after
  // success.
  if (routing->GetAltConfig(routing, text.c_str(), &kBufferStore, u"Buffer", nullptr, &altId, &alt) == EFI_SUCCESS) FreeAndClear(&alt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Built on the first input and never deleted, as the installed interfaces and the form set
  // outlive each single run.
  static AnsweringDriver *driver = new AnsweringDriver();
  (void)driver;
  gAnswer.assign(data, data + size);
  // Without this, readers given c_str() would stop at the first zero while HostCodec sees the
  // whole string. Bytes 41 00 42 become "A&B".
  for (char16_t &c : gAnswer)
    if (c == 0) c = u'&';  // the text ends only at its end
  HostCodec(gAnswer);

  DriverHost &host = DriverHost::Get();
  host.Begin();
  EngineChecks(gAnswer);
  // Must follow the assignment of gAnswer: reading the form set's varstores calls Extract, which
  // returns that text.
  fuzzhost::BuildAndWalkModel();
  DriverHost::FreeEngineCaches();
  host.End();
  return 0;
}
