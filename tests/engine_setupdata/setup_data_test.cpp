/*
 * Runs the engine's setup-data code from a firmware volume through to initialised settings.
 * LoadSetupDataSection finds the section in the file behind an image handle and leaves it in the
 * engine's globals; MapSetupData then validates it and publishes the table pointers that the
 * lookups read. InitializeSetupData comes last and works on the mapped tables together with the
 * stored variables. Since this state is global, fixtures release it before counting live
 * allocations, and loops that load repeatedly free it after each pass.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/forms/page_model.h"
#include "engine/session/setup_data_init.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/pool.h"
#include "tests/engine_pagemodel/hii_host.h"
#include "tests/engine_setupdata/setup_data_fixture.h"

namespace {

using testfw::DriverImage;
using testfw::Firmware;

std::vector<uint8_t> Payload(const char *text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

class SetupDataTest : public ::testing::Test {
 protected:
  // The engine's globals own pool memory, so they are released first; otherwise the count would
  // report them as leaks.
  void TearDown() override {
    testfw::ReleaseEngineState();
    EXPECT_EQ(fw.LiveAllocations(), 0u);
  }
  Firmware fw;
};

TEST_F(SetupDataTest, FirstMatchingFreeformSectionIsTakenWhateverItsInstance) {
  setupdata::SetupDataDesc second = testfw::SmallBoard();
  // The title token is the only difference between the two matching sections, so reading 11 rather
  // than 99 below proves that the first one was taken.
  second.ScreenTokens[0] = 99;
  DriverImage image(fw, {host::RawSection(Payload("raw")), host::FreeformSection(testfw::kOtherSubtype, Payload("other")),
                         testfw::SetupDataSection(testfw::SmallBoard()), testfw::SetupDataSection(second)});

  ASSERT_EQ(LoadSetupDataSection(image.Handle()), EFI_SUCCESS);
  ASSERT_EQ(MapSetupData(), EFI_SUCCESS);
  // Instance 0 has the wrong subtype, instance 1 is the first match.
  EXPECT_EQ(image.Volume().ReadSectionCalls(), 2u);
  EXPECT_EQ(gScreenStrings->TitleToken, 11);
  EXPECT_EQ(gScreenStrings->SubtitleToken, 12);
  EXPECT_EQ(gScreenStrings->SpareToken, 13);
  EXPECT_TRUE(GuidEquals(reinterpret_cast<SETUP_DATA_HEADER *>(gSetupData)->FormSetGuid, testfw::kFormSet));
  EXPECT_NE(gProgressBarRecord, nullptr);
}

// Neither section matches, so the search runs on until ReadSection finds no further instance, and
// that status is passed back. Nothing is left loaded, which is why mapping then reports not ready.
TEST_F(SetupDataTest, MissingSectionReturnsTheReadError) {
  DriverImage image(fw, {host::FreeformSection(testfw::kOtherSubtype, Payload("other")), host::RawSection(Payload("raw"))});
  EXPECT_EQ(LoadSetupDataSection(image.Handle()), EFI_NOT_FOUND);
  EXPECT_EQ(gSetupData, nullptr);
  EXPECT_EQ(MapSetupData(), EFI_NOT_READY);
}

TEST_F(SetupDataTest, DeviceWithoutFirmwareVolumeFails) {
  DriverImage image(fw, {testfw::SetupDataSection(testfw::SmallBoard())}, /*withVolume=*/false);
  EXPECT_TRUE(EFI_ERROR(LoadSetupDataSection(image.Handle())));
  EXPECT_EQ(gSetupData, nullptr);
}

// The driver started by the platform from its file finds its own section.
EFI_STATUS EFIAPI MapOwnSetupData(EFI_HANDLE image, EFI_SYSTEM_TABLE *) {
  // The handle comes from the platform's own start of the driver, not from DriverImage; only the
  // file path links it to the volume.
  EFI_STATUS status = LoadSetupDataSection(image);
  return EFI_ERROR(status) ? status : MapSetupData();
}

TEST_F(SetupDataTest, StartedDriverFindsItsOwnFile) {
  DriverImage image(fw, {testfw::SetupDataSection(testfw::SmallBoard())});
  host::DriverOptions options;
  options.file_path = image.Path();
  ASSERT_EQ(fw.Platform().StartDriver(MapOwnSetupData, options), EFI_SUCCESS);
  EXPECT_EQ(GetVariableCount(), 31u);
  EXPECT_TRUE(fw.Platform().faults().Empty());
}

TEST_F(SetupDataTest, AllocationFailuresWhileLoadingLoseNothing) {
  DriverImage image(fw, {host::FreeformSection(testfw::kOtherSubtype, Payload("other")), testfw::SetupDataSection(testfw::SmallBoard())});
  // Each pass makes a different allocation fail. A pass may still succeed if the failing
  // allocation is not needed, but then the data must be complete; otherwise the error must be out
  // of resources, not a "not found" that hides the cause. The non-matching section comes first so
  // that reading and dropping it is covered too.
  for (uint64_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    fw.FailAllocation(n);
    EFI_STATUS status = LoadSetupDataSection(image.Handle());
    if (!EFI_ERROR(status)) status = MapSetupData();
    if (EFI_ERROR(status)) {
      EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
    } else {
      EXPECT_EQ(GetVariableCount(), 31u);
    }
    // This runs after failed passes as well, so that the next pass starts from empty globals and
    // nothing leaks.
    FreeSetupData();
  }
}

// The builder's output read back through the engine's own readers.
TEST_F(SetupDataTest, MappedBuilderFixtureReadsBack) {
  setupdata::SetupDataDesc desc = testfw::SmallBoard();
  DriverImage image(fw, {testfw::SetupDataSection(desc)});
  ASSERT_EQ(LoadSetupDataSection(image.Handle()), EFI_SUCCESS);
  ASSERT_EQ(MapSetupData(), EFI_SUCCESS);

  ASSERT_EQ(gPageTable->Count, 3u);
  PAGE_RECORD *page = nullptr;
  ASSERT_EQ(GetPageRecord(1, &page), EFI_SUCCESS);
  EXPECT_EQ(page->HiiHandle, 0x1000u);
  EXPECT_EQ(page->FormSetIndex, 1);
  EXPECT_EQ(page->FormId, 2);
  EXPECT_EQ(page->TitleToken, 200);
  EXPECT_EQ(page->PageIndex, 1);
  ASSERT_EQ(page->ControlCount, 2u);

  // A page stores its controls as offsets from gControlArea, not from the page or the start of the
  // section.
  CONTROL_RECORD *timeout = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[0]);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(timeout) % 8, 0u);
  EXPECT_EQ(timeout->VariableIndex, VAR_INDEX_POST_TIMEOUT);
  EXPECT_EQ(timeout->QuestionId, 0x20);
  EXPECT_EQ(timeout->Type, CONTROL_TYPE_NUMERIC);
  EXPECT_EQ(timeout->PageIndex, 1);
  EXPECT_EQ(timeout->TargetPageIndex, CONTROL_NO_TARGET_PAGE);
  EXPECT_EQ(timeout->Opcode, 0x40u);
  EXPECT_EQ(timeout->DataSize, 2);
  EXPECT_EQ(timeout->DataSizeCopy, 2);
  // 64 fixed bytes, then two 2-byte defaults (4), then two extra defaults of a 2-byte store id and
  // 2 data bytes each (8): 76 in total.
  EXPECT_EQ(ControlRecordSize(timeout), 64u + 4 + 2 * 4);
  EXPECT_EQ(ControlMfgDefault(timeout)[0], 5);
  EXPECT_EQ(ControlStdDefault(timeout)[0], 3);
  uint16_t store = 0;
  // The id is copied out rather than read through a pointer, since extra defaults follow data of
  // varying size and need not be aligned. Entry 1 was built as {8, {1, 0}}, so its id is 8 and its
  // first data byte, at offset 2, is 1.
  std::memcpy(&store, ControlExtraDefault(timeout, 1), 2);
  EXPECT_EQ(store, 8);
  EXPECT_EQ(ControlExtraDefault(timeout, 1)[2], 1);

  CONTROL_RECORD *odd = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[1]);
  // The record before this one is 76 bytes, not a multiple of 8, so records need padding between
  // them to keep this alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(odd) % 8, 0u);
  EXPECT_EQ(odd->DataSize, 3);
  EXPECT_EQ(ControlStdDefault(odd)[2], 6);

  ASSERT_EQ(GetVariableCount(), 31u);
  VARIABLE_RECORD *boot = GetVariableRecord(VAR_INDEX_BOOT_ORDER);
  ASSERT_NE(boot, nullptr);
  EXPECT_EQ(std::u16string(boot->Name), u"BootOrder");
  EXPECT_EQ(GetVariableRecord(VAR_INDEX_ENGINE_SETUP)->Size, 81);
  // Valid indices are 0 to 30; an index equal to the count gives null.
  EXPECT_EQ(GetVariableRecord(31), nullptr);

  // Lengths are 4 bytes each, so the third form set's is at offset 8. Three of them fill 12 bytes,
  // yet the area is 16 bytes long, so its size must not be used to count form sets.
  ASSERT_EQ(gFormPackageLengthsSize, 16u);
  uint32_t length = 0;
  std::memcpy(&length, gFormPackageLengths + 8, 4);
  EXPECT_EQ(length, 0xABCDEFu);
  ASSERT_EQ(gFormSetHandleTable->Count, 3u);
  EXPECT_EQ(gFormSetHandleRecords[2].Class, 4);
  EXPECT_EQ(gFormSetHandleRecords[2].SubClass, 5);
  EXPECT_TRUE(GuidEquals(gFormSetHandleRecords[2].FormSetGuid, testfw::kVendor));
  EXPECT_EQ(gSpecialControlTable->Count, 1u);
  EXPECT_EQ(gStoredPageTable, gPageTable);
}

TEST_F(SetupDataTest, PageLookupsRejectMissingTablesAndIndices) {
  PAGE_RECORD *page = nullptr;
  // Nothing is mapped yet, so there is no page table: the lookup reports not ready and the modal
  // check answers false.
  EXPECT_EQ(GetPageRecord(0, &page), EFI_NOT_READY);
  EXPECT_FALSE(IsModalPage(0));

  DriverImage image(fw, {testfw::SetupDataSection(testfw::SmallBoard())});
  ASSERT_EQ(LoadSetupDataSection(image.Handle()), EFI_SUCCESS);
  ASSERT_EQ(MapSetupData(), EFI_SUCCESS);
  // Three pages are mapped, so 3 is the first index out of range.
  EXPECT_EQ(GetPageRecord(3, &page), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(IsModalPage(1));
  EXPECT_TRUE(IsModalPage(2));
  EXPECT_FALSE(IsModalPage(3));  // index equal to the page count
}

// Every length and offset of the section is checked against its size before
// use: a corrupt section is an error, never a read outside the buffer.
struct Corruption {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> apply;
};

// Copies bytes instead of casting, so the offset need not be aligned. There is no bounds check: at
// + 4 must not exceed the vector's size.
void PutU32(std::vector<uint8_t> &d, size_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); }
uint32_t GetU32(const std::vector<uint8_t> &d, size_t at) {
  uint32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}

TEST_F(SetupDataTest, CorruptSectionsAreRejected) {
  const std::vector<uint8_t> good = setupdata::BuildSetupData(testfw::SmallBoard());
  // The undamaged section must pass first; otherwise the rejections below would prove nothing.
  ASSERT_EQ(ValidateSetupData(good.data(), good.size()), EFI_SUCCESS);
  // The header holds table offsets counted from the start of the section. The page table is a
  // count followed by 4-byte page offsets, so entry 0 is at pages + 4 and entry 1 at pages + 8.
  const uint32_t pages = GetU32(good, 0x2C);
  const uint32_t page1 = GetU32(good, pages + 8);
  const uint32_t controls = GetU32(good, 0x30);
  // Page 1 keeps its control count at offset 28 and its control offsets from 32. These are
  // relative to the control area, so its base is added, whereas page offsets are used as they are.
  const uint32_t control0 = controls + GetU32(good, page1 + 32);
  const uint32_t variables = GetU32(good, 0x34);
  const uint32_t handles = GetU32(good, 0x40);

  // Several values are chosen to defeat 32-bit arithmetic: 0x40000000 pages of 4 bytes each wrap
  // to 0, and a table at 0xFFFFFFF0 wraps once 16 is added. A length list whose end is 8 below its
  // start would give a huge unsigned size. The misaligned page offset moves by just 2, so a range
  // check alone would not be enough to reject it.
  const Corruption cases[] = {
      {"shorter than the header", [](auto &d) { d.resize(0x40); }},
      {"cut inside the handle table", [](auto &d) { d.resize(d.size() - 8); }},
      {"screen strings past the end", [](auto &d) { PutU32(d, 0x28, static_cast<uint32_t>(d.size()) - 4); }},
      {"page table past the end", [](auto &d) { PutU32(d, 0x2C, 0xFFFFFFF0u); }},
      {"page count too large", [&](auto &d) { PutU32(d, pages, 0x40000000u); }},
      {"page offset past the end", [&](auto &d) { PutU32(d, pages + 4, static_cast<uint32_t>(d.size())); }},
      {"page offset misaligned", [&](auto &d) { PutU32(d, pages + 4, GetU32(d, pages + 4) + 2); }},
      {"control count too large", [&](auto &d) { PutU32(d, page1 + 28, 0x10000000u); }},
      {"control offset past the end", [&](auto &d) { PutU32(d, page1 + 32, 0xFFFFFF00u); }},
      {"control defaults past the end", [&](auto &d) { d[control0 + 58] = 0xFF; d[control0 + 59] = 0xFF; }},
      {"extra defaults past the end", [&](auto &d) { d[control0 + 16] = 0xFF; d[control0 + 59] = 0x01; }},
      {"variable count too large", [&](auto &d) { PutU32(d, variables, 0x01000000u); }},
      {"variable offset past the end", [&](auto &d) { PutU32(d, variables + 4, static_cast<uint32_t>(d.size())); }},
      {"length list ends before it starts", [](auto &d) { PutU32(d, 0x3C, GetU32(d, 0x38) - 8); }},
      {"handle count too large", [&](auto &d) { PutU32(d, handles, 1000); }},
      {"handle record past the end", [&](auto &d) { PutU32(d, handles + 8, static_cast<uint32_t>(d.size())); }},
  };
  for (const Corruption &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = good;
    c.apply(data);
    // Hand the engine an exactly sized pool copy so that any overread shows
    // under the address sanitizer.
    gSetupDataSection = AllocPool(data.size() + sizeof(EFI_GUID));
    ASSERT_NE(gSetupDataSection, nullptr);
    // The layout matches a freeform section as the volume returns it: the subtype GUID, then the
    // data. gSetupDataSection holds the allocation, while gSetupData points inside it and must not
    // be freed itself.
    std::memcpy(static_cast<uint8_t *>(gSetupDataSection) + sizeof(EFI_GUID), data.data(), data.size());
    gSetupData = static_cast<uint8_t *>(gSetupDataSection) + sizeof(EFI_GUID);
    gSetupDataSize = data.size();
    EXPECT_EQ(MapSetupData(), EFI_VOLUME_CORRUPTED);
    // A rejected section must leave no table pointer behind, so later lookups see no data rather
    // than part of it.
    EXPECT_EQ(gPageTable, nullptr);
    EXPECT_EQ(gVariableTable, nullptr);
    EXPECT_EQ(GetVariableCount(), 0u);
    // The next pass overwrites the section pointer, so this copy has to be freed here.
    FreeSetupData();
  }
}

// Adds what InitializeSetupData needs beyond a mapped section: an HII host for the page model and
// an image that stays alive for the whole test.
class InitializeSetupDataTest : public SetupDataTest {
 protected:
  // Must run before InitializeSetupData. The image is kept in a member so that its volume remains
  // installed after this returns.
  void Map() {
    image = std::make_unique<DriverImage>(fw, std::vector<host::FvSection>{testfw::SetupDataSection(testfw::SmallBoard())});
    ASSERT_EQ(LoadSetupDataSection(image->Handle()), EFI_SUCCESS);
    ASSERT_EQ(MapSetupData(), EFI_SUCCESS);
  }
  // The page model is reset first because the base class goes on to release the engine state and
  // then expects no live allocations.
  void TearDown() override {
    ResetPageModel();
    SetupDataTest::TearDown();
  }
  // The page model that the initialisation builds reads the HII database.
  pmtest::HiiHost hii{fw.BootServices()};
  std::unique_ptr<DriverImage> image;
};

TEST_F(InitializeSetupDataTest, ShortEngineRecordIsWidenedAndWritten) {
  // Three bytes are stored where the board declares 81, so the record has to grow: the stored
  // bytes stay in front and byte 3, the first one added, reads 0.
  fw.PutVariable(u"KELLUMSetup", testfw::kVendor, {1, 2, 3});
  Map();
  ASSERT_EQ(InitializeSetupData(), EFI_SUCCESS);
  const host::Variable *record = fw.FindVariable(u"KELLUMSetup", testfw::kVendor);
  ASSERT_NE(record, nullptr);
  // This is fatal because the checks below index the data and would read past a record that had
  // stayed short.
  ASSERT_EQ(record->data.size(), ENGINE_SETUP_RECORD_SIZE);
  EXPECT_EQ(record->data[0], 1);
  EXPECT_EQ(record->data[2], 3);
  EXPECT_EQ(record->data[3], 0);
  // Both default caches must have the full record size too, not the 3 bytes found in the store.
  EXPECT_EQ(gStdDefaultsCache[VAR_INDEX_ENGINE_SETUP].Size, ENGINE_SETUP_RECORD_SIZE);
  EXPECT_EQ(gMfgDefaultsCache[VAR_INDEX_ENGINE_SETUP].Size, ENGINE_SETUP_RECORD_SIZE);
  // The copy of the stored variables is needed only during initialisation and must be gone
  // afterwards.
  EXPECT_EQ(gNvramCopy, nullptr);
}

TEST_F(InitializeSetupDataTest, FullEngineRecordWritesNothingAndStillFreesTheCopy) {
  // 81 bytes is exactly the declared size, so there is nothing to widen, and the value 7
  // throughout would show any byte that changed.
  fw.PutVariable(u"KELLUMSetup", testfw::kVendor, std::vector<uint8_t>(81, 7));
  Map();
  // Counted just before the call, so writes made while preparing the test are left out.
  size_t writes = fw.SetVariableCalls();
  ASSERT_EQ(InitializeSetupData(), EFI_SUCCESS);
  // Only the page model's DynamicPageCount is written.
  EXPECT_EQ(fw.SetVariableCalls(), writes + 1);
  EXPECT_EQ(fw.FindVariable(u"KELLUMSetup", testfw::kVendor)->data, std::vector<uint8_t>(81, 7));
  EXPECT_EQ(gNvramCopy, nullptr);
}

}  // namespace
