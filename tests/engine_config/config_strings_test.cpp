// Config strings: headers, requests and values, the checks of answers, the
// hex conversions, and varstore reads and writes through the host routing.
#include "config_fixture.h"
#include "engine/forms/save_changes.h"
#include "engine/store/variable_cache.h"

namespace cfgtest {
namespace {

// A null string becomes an empty one, so a missing result shows up as a failed comparison and not
// as a crash.
std::u16string Str(const CHAR16 *s) { return s == nullptr ? std::u16string() : std::u16string(s); }

// A block is written as one number, so its last two digits are the first byte: "0102" gives 02 01.
TEST(ConfigHex, BlockAndNameValueConversions) {
  // The conversions allocate from the firmware's pool, so a firmware must exist although the test
  // never uses it directly.
  testfw::Firmware fw;
  const struct Case {
    const char16_t *hex;
    // Width 8 is read as one number with the last byte first. Width 10 is read as text: each group
    // of four digits becomes one character in the order written, so "00410042" gives 41 00 42 00.
    UINTN width;  // 0: block conversion
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"0102", 0, {0x02, 0x01}},
      {u"AbCd&NAME=", 0, {0xcd, 0xab}},  // ends at the first non-hex character
      {u"123", 0, {0x23, 0x01}},          // an odd digit is the top half-byte
      {u"", 0, {}},
      {u"000000000000000a", 8, {0x0a, 0, 0, 0, 0, 0, 0, 0}},
      {u"0041004200", 10, {0x41, 0, 0x42, 0, 0, 0, 0, 0, 0, 0}},  // UCS-2 units, a short group, zero-extended
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.hex, c.hex + std::char_traits<char16_t>::length(c.hex)));
    // Starting from null and zero leaves the allocation to the conversion; the caller then owns
    // the buffer and frees it.
    UINT8 *buffer = nullptr;
    UINTN size = 0;
    EFI_STATUS s = c.width == 0 ? HexToBufferGrow(&buffer, &size, c.hex) : HexToValue(&buffer, &size, c.hex, c.width);
    ASSERT_EQ(s, EFI_SUCCESS);
    // With a width the size is always that width, however few digits there are; without one it
    // follows from the digits, so the empty string gives 0.
    ASSERT_EQ(size, c.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), c.bytes);
    FreeAndClear(&buffer);
  }
}

TEST(ConfigHex, TooSmallBufferIsReplaced) {
  testfw::Firmware fw;
  // The old buffer has to come from the pool, because the conversion may replace it. Eight digits
  // need 4 bytes and there is room for 1.
  UINT8 *buffer = static_cast<UINT8 *>(AllocZeroPool(1));
  UINTN size = 1;
  ASSERT_EQ(HexToBufferGrow(&buffer, &size, u"aabbccdd"), EFI_SUCCESS);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0xdd, 0xcc, 0xbb, 0xaa}));
  // A large enough buffer is kept and cleared past the digits.
  UINT8 *kept = buffer;
  ASSERT_EQ(HexToBufferGrow(&buffer, &size, u"ff"), EFI_SUCCESS);
  EXPECT_EQ(buffer, kept);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0xff, 0, 0, 0}));
  FreeAndClear(&buffer);
}

// The keys are looked for one after another, each behind the one before, and the first has to open
// the string. A key that is present but too early therefore counts as missing.
TEST(ConfigResponse, KeysMustComeInOrder) {
  const struct Case {
    const char16_t *text;
    // A name/value answer needs only the three header keys; a buffer answer needs OFFSET, WIDTH
    // and VALUE after them.
    bool nameValue;
    EFI_STATUS expected;
  } cases[] = {
      {u"GUID=00&NAME=00&PATH=00&OFFSET=0&WIDTH=1&VALUE=00", false, EFI_SUCCESS},
      {u"GUID=00&NAME=00&PATH=00&Speed=1", true, EFI_SUCCESS},
      {u"GUID=00&NAME=00&PATH=00", false, EFI_NOT_FOUND},                          // no block
      {u"GUID=00&PATH=00&NAME=00&OFFSET=0&WIDTH=1&VALUE=00", false, EFI_NOT_FOUND},  // PATH before NAME
      {u"GUID=00&NAME=00&PATH=00&WIDTH=1&OFFSET=0&VALUE=00", false, EFI_NOT_FOUND},  // WIDTH before OFFSET
      {u"GUID=00&NAME=00&PATH=00&OFFSET=0&VALUE=00&WIDTH=1", false, EFI_NOT_FOUND},  // VALUE before WIDTH
      {u"&GUID=00&NAME=00&PATH=00", true, EFI_NOT_FOUND},                          // not at the start
      {u"GUID=00&NAME=00", true, EFI_NOT_FOUND},
  };
  for (const Case &c : cases) EXPECT_EQ(CheckConfigResponse(c.text, c.nameValue), c.expected) << std::string(c.text, c.text + 8);
  EXPECT_EQ(CheckConfigResponse(nullptr, TRUE), EFI_NOT_FOUND);
}

TEST_F(ConfigTest, HeaderOfTheDriversDevicePath) {
  const struct Case {
    const char16_t *name;
  } cases[] = {{u"Cfg"}, {u""}, {u"A long varstore name"}};
  EFI_HANDLE owner = driver.Handle();
  const std::vector<uint8_t> path = DriverPath();
  for (const Case &c : cases) {
    std::u16string name = c.name;
    // Sizes are in bytes. The fixed part is 50 characters: "GUID=" 5, its digits 32, "&NAME=" and
    // "&PATH=" 6 each, and the terminator. A name character takes four digits, 8 bytes, and a path
    // byte two digits, 4 bytes. "Cfg" with the 24-byte path needs 100 + 24 + 96 = 220.
    const UINTN needed = 100 + 8 * name.size() + 4 * path.size();
    UINTN size = 10;
    // The null buffer is allowed here because the size is too small: the call only reports what it
    // needs.
    EXPECT_EQ(FormatConfigHeader(nullptr, &size, &kStore, name.c_str(), owner), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, needed);
    // The size counts bytes, the vector counts 2-byte characters.
    std::vector<CHAR16> buffer(size / 2);
    ASSERT_EQ(FormatConfigHeader(buffer.data(), &size, &kStore, name.c_str(), owner), EFI_SUCCESS);
    std::vector<uint8_t> guid(reinterpret_cast<const uint8_t *>(&kStore), reinterpret_cast<const uint8_t *>(&kStore) + 16);
    std::u16string hexName;
    // Name characters are written high byte first, so 'C' is 0043, while the GUID and the path
    // keep their order in memory.
    for (char16_t ch : name) hexName += Hex16({static_cast<uint8_t>(ch >> 8), static_cast<uint8_t>(ch)});
    EXPECT_EQ(Str(buffer.data()), u"GUID=" + Hex16(guid) + u"&NAME=" + hexName + u"&PATH=" + Hex16(path));
    // The host's own codec reads it as the same header.
    EXPECT_EQ(Str(buffer.data()), driver.HeaderOf(host::TestConfigDriver::Varstore{kStore, name}));
  }
  // 500 bytes are plenty for a one-character name, so the refusal below is due to the handle and
  // not to the size.
  UINTN size = 500;
  std::vector<CHAR16> buffer(250);
  EXPECT_EQ(FormatConfigHeader(buffer.data(), &size, &kStore, u"x", fw.Platform().FirmwareImage()), EFI_UNSUPPORTED);
}

TEST_F(ConfigTest, AppendOffsetWidthInLowerCaseHex) {
  // The 8 bytes hold "HDR" and its terminator with no room to spare, so appending has to replace
  // the string. That is why it comes from the pool and is passed by address.
  CHAR16 *s = static_cast<CHAR16 *>(AllocZeroPool(8));
  std::memcpy(s, u"HDR", 8);
  UINTN size = 0;
  ASSERT_EQ(AppendOffsetWidth(&s, &size, 0x1A, 300), EFI_SUCCESS);
  EXPECT_EQ(Str(s), u"HDR&OFFSET=1a&WIDTH=12c");
  // The new size is in bytes and includes the terminator: 23 characters plus one make 48. The
  // numbers are hex without leading zeros, so 300 becomes 12c.
  EXPECT_EQ(size, (Str(s).size() + 1) * 2);
  FreeAndClear(&s);
}

// Requests, answers and VALUE fields as the driver sees them.
TEST_F(ConfigTest, BufferVarstoreRequestsAndValues) {
  Build([](ifr::Builder &b) { b.Form(1, b.Str(u"Main"), [&] { b.Numeric({.id = 1, .varStore = kBufferStoreId, .varOffset = 4}, 1, 0, 999, 1); }); });
  const UINT32 index = StoreIndex();
  const std::u16string header = driver.HeaderOf(*store);
  // The low byte comes first in the store, so bytes 4 and 5 hold the number 0x1234.
  store->buffer[4] = 0x34;
  store->buffer[5] = 0x12;

  uint8_t out[4] = {0xee, 0xee, 0xee, 0xee};
  ASSERT_EQ(ReadHiiVarStore(index, 4, 2, out), EFI_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 2), (std::vector<uint8_t>{0x34, 0x12}));
  ASSERT_FALSE(driver.Calls().empty());
  // The request names just the two bytes asked for, not the whole varstore.
  EXPECT_EQ(*driver.Calls().back().text, header + u"&OFFSET=4&WIDTH=2");

  const struct Case {
    std::vector<uint8_t> bytes;
    // The VALUE digits are upper case and run from the last byte to the first: 12 34 ab becomes
    // AB3412. A zero byte still takes two digits.
    const char16_t *value;
  } writes[] = {{{0x12, 0x34, 0xab}, u"&OFFSET=0&WIDTH=3&VALUE=AB3412"}, {{0x00}, u"&OFFSET=0&WIDTH=1&VALUE=00"}};
  for (const Case &w : writes) {
    ASSERT_EQ(WriteHiiVarStore(index, 0, w.bytes.size(), w.bytes.data()), EFI_SUCCESS);
    EXPECT_EQ(*driver.Calls().back().text, header + w.value);
    EXPECT_EQ(std::vector<uint8_t>(store->buffer.begin(), store->buffer.begin() + w.bytes.size()), w.bytes);
  }
  // The flag must be down again once the outermost call has returned.
  EXPECT_FALSE(BrowserCallingDriver);
}

TEST_F(ConfigTest, VariableCacheReadsAndWritesThroughRouting) {
  // Set before Build, so that the value in the cache can only have come from the driver.
  store->buffer[7] = 0x5a;
  Build([](ifr::Builder &b) { b.Form(1, b.Str(u"Main"), [&] { b.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = 7}); }); });
  const UINT32 index = StoreIndex();
  EXPECT_EQ(Cached(index, 7, 1), std::vector<uint8_t>{0x5a});
  std::vector<uint8_t> whole(kStoreSize, 0x11);
  // One call has to update both the driver's store and the cached copy, which are checked in turn.
  ASSERT_EQ(SetVariableByIndex(index, whole.data(), whole.size()), EFI_SUCCESS);
  EXPECT_EQ(store->buffer, whole);
  EXPECT_EQ(Cached(index, 0, kStoreSize), whole);
}

// A name/value varstore has no offsets: each value is requested by its name, and the engine keeps
// it as a variable of that name.
TEST_F(ConfigTest, NameValueVarstoreThroughTheDriversConfigAccess) {
  EFI_STRING_ID speedName = 0;
  Build([&](ifr::Builder &b) {
    speedName = b.Str(u"Speed");
    // For such a varstore the offset field of the question holds the string token of the value's
    // name.
    b.Form(1, b.Str(u"Main"), [&] { b.Numeric({.id = 1, .varStore = kNameValueStoreId, .varOffset = speedName}, 2, 0, 99999, 1); });
  });
  CONTROL_RECORD *speed = Question(1);
  ASSERT_NE(speed, nullptr);
  const UINT32 index = speed->VariableIndex;
  VARIABLE_RECORD *record = GetVariableRecord(index);
  ASSERT_EQ(Str(record->Name), u"Speed");
  // The driver's varstore is named as the value, so the header finds it.
  host::TestConfigDriver::Varstore &nv = driver.AddNameValueVarstore(kNameValue, u"Speed");
  // The single digit has to be extended to 4 bytes, 7 0 0 0, and must overwrite all of the 0xee
  // filler.
  nv.values[u"Speed"] = u"7";  // shorter than the 4-byte width

  uint8_t out[4] = {0xee, 0xee, 0xee, 0xee};
  ASSERT_EQ(ReadHiiVarStore(index, 0, 4, out), EFI_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{7, 0, 0, 0}));
  // A read sends the bare name; only a write adds "=" and the digits.
  EXPECT_EQ(*driver.Calls().back().text, driver.HeaderOf(nv) + u"&Speed");

  const uint8_t value[4] = {0x10, 0x27, 0, 0};
  ASSERT_EQ(WriteHiiVarStore(index, 0, 4, value), EFI_SUCCESS);
  // The bytes 10 27 00 00 are the number 0x2710, written with all eight digits of its 4 bytes. The
  // "&" that ends the string is not part of the value the driver stores.
  EXPECT_EQ(*driver.Calls().back().text, driver.HeaderOf(nv) + u"&Speed=00002710&");
  EXPECT_EQ(nv.values[u"Speed"], u"00002710");

  // The driver now answers without the name, which must be reported as not found and not as a
  // value of zero.
  nv.values.erase(u"Speed");
  EXPECT_EQ(ReadHiiVarStore(index, 0, 4, out), EFI_NOT_FOUND);
}

TEST_F(ConfigTest, DriverErrorsAndTheNeverWrittenVarstore) {
  Build([](ifr::Builder &b) { b.Form(1, b.Str(u"Main"), [&] { b.CheckBox({.id = 1, .varStore = kBufferStoreId}); }); });
  const UINT32 index = StoreIndex();
  uint8_t out[1] = {};
  // Errors from the driver have to reach the caller unchanged, for reads and writes alike.
  driver.extract_status = EFI_DEVICE_ERROR;
  EXPECT_EQ(ReadHiiVarStore(index, 0, 1, out), EFI_DEVICE_ERROR);
  driver.route_status = EFI_WRITE_PROTECTED;
  EXPECT_EQ(WriteHiiVarStore(index, 0, 1, out), EFI_WRITE_PROTECTED);
  // With the scripted error gone, the success below is not an answer from the driver; the empty
  // call list confirms that it was never asked.
  driver.route_status.reset();

  VARIABLE_RECORD *record = GetVariableRecord(index);
  // The record takes on the GUID and name of the one varstore that is never written: the write
  // reports success without calling the driver.
  std::memcpy(&record->VendorGuid, &UNDI_NV_DATA_GUID, sizeof(EFI_GUID));
  std::memcpy(record->Name, u"UndiNVData", sizeof(u"UndiNVData"));
  driver.ClearCalls();
  EXPECT_EQ(WriteHiiVarStore(index, 0, 1, out), EFI_SUCCESS);
  EXPECT_TRUE(driver.Calls().empty());
}

// A form set's questions without storage fall to the form set's own
// "Setup" record, which no package list's driver owns: what lands in its
// cache (a default written there) has nowhere to go, and a save leaves it
// out rather than route a configuration without a driver's path, which a
// firmware's routing refuses.
TEST_F(ConfigTest, ASaveLeavesOutTheVarstoreOfNoDriver) {
  Build([](ifr::Builder &b) {
    b.Form(1, b.Str(u"Main"), [&] {
      b.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = 2});
      b.CheckBox({.id = 2}, EFI_IFR_CHECKBOX_DEFAULT);  // no storage
    });
  });
  // The count serves as "not found", since every valid index is below it; the assertion after the
  // loop checks for it.
  UINT32 own = GetVariableCount();
  for (UINT32 i = 0; i < GetVariableCount(); ++i) {
    VARIABLE_RECORD *v = GetVariableRecord(i);
    if (std::memcmp(&v->VendorGuid, &kFormSet, sizeof(EFI_GUID)) == 0 && Str(v->Name) == u"Setup") own = i;
  }
  ASSERT_LT(own, GetVariableCount()) << "no record of the form set's own";
  const UINT8 one = 1;
  // Gives the record without a driver a changed byte, so that the save really has something to
  // leave out.
  ASSERT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, own, 0xFFFF, 1, const_cast<UINT8 *>(&one)), EFI_SUCCESS);
  // A change in the driver's own store next to it shows that the save still writes what it can.
  ASSERT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, StoreIndex(), 2, 1, const_cast<UINT8 *>(&one)), EFI_SUCCESS);
  driver.ClearCalls();
  EXPECT_EQ(SaveChangesQuiet(), EFI_SUCCESS);
  EXPECT_EQ(store->buffer[2], 1) << "the driver's own store is written";
  for (const auto &c : driver.Calls()) {
    if (c.text) {
      // The digits are the first four letters of "Setup" at four hex digits each, as a header
      // writes a name.
      EXPECT_EQ(c.text->find(u"&NAME=0053006500740075"), std::u16string::npos) << std::string(c.text->begin(), c.text->end());
    }
  }
}

TEST(CallbackContext, StackOfTenWithBalancedPops) {
  auto handle = [](UINTN i) { return reinterpret_cast<EFI_HII_HANDLE>(0x1000 + i); };
  // The handles are made-up numbers from 0x1000 up. They must not be null, because a null handle
  // pops.
  for (UINTN i = 0; i < CALLBACK_CONTEXT_DEPTH; ++i) ASSERT_EQ(SetCallbackContext(handle(i), static_cast<UINT32>(i)), EFI_SUCCESS);
  EXPECT_EQ(SetCallbackContext(handle(99), 99), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(CallbackContextHandle, handle(9));
  EXPECT_EQ(CallbackContextDepth, CALLBACK_CONTEXT_DEPTH);
  {
    // The scope object pushes when it is made and pops when it ends, but only if its push
    // succeeded. Otherwise it would remove the entry of an outer call.
    CALLBACK_CONTEXT_SCOPE refused(handle(100), 100);
    EXPECT_EQ(refused.Status, EFI_OUT_OF_RESOURCES);
  }
  EXPECT_EQ(CallbackContextDepth, CALLBACK_CONTEXT_DEPTH);  // the refused push was not popped
  // The body runs with i from 9 down to 1. Each pop must bring back the entry below, handle and
  // value together: the first pop shows entry 8, the last one entry 0.
  for (UINTN i = CALLBACK_CONTEXT_DEPTH; i-- > 1;) {
    SetCallbackContext(nullptr, 0);
    EXPECT_EQ(CallbackContextHandle, handle(i - 1));
    EXPECT_EQ(CallbackContextValue, i - 1);
  }
  SetCallbackContext(nullptr, 0);
  SetCallbackContext(nullptr, 0);  // a pop at the bottom stays there
  EXPECT_EQ(CallbackContextHandle, nullptr);
  EXPECT_EQ(CallbackContextValue, 0u);
  EXPECT_EQ(CallbackContextDepth, 0u);
}

}  // namespace
}  // namespace cfgtest
