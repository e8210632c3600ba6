// The services that mostly record: memory map and ExitBootServices,
// controllers, watchdog, monotonic count; LocateHandle's buffer protocol.
#include "fixture.h"

namespace host_test {
namespace {

using MiscTest = BootTest;

// Checks services whose results are mostly a size, a key or a record kept by the platform. The
// memory map test follows the order a loader has to use: ask for the size, fetch the map, then
// exit with the key from the latest fetch. The other tests make calls and compare them with the
// platform's records, or probe how a lookup reports a missing result.
TEST_F(MiscTest, MemoryMapSizesItselfAndItsKeyGatesExitBootServices) {
  UINTN size = 0, key = 0, desc_size = 0;
  UINT32 version = 0;
  ASSERT_EQ(bs->GetMemoryMap(&size, nullptr, &key, &desc_size, &version), EFI_BUFFER_TOO_SMALL);
  ASSERT_GT(size, 0u);
  EXPECT_GE(desc_size, sizeof(EFI_MEMORY_DESCRIPTOR));
  std::vector<uint8_t> map(size);
  ASSERT_EQ(bs->GetMemoryMap(&size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(map.data()), &key, &desc_size, &version),
            EFI_SUCCESS);
  bool has_free = false;
  // Steps by the reported descriptor size, which may be larger than the structure, so indexing the
  // buffer as a plain array could go wrong.
  for (size_t off = 0; off < size; off += desc_size)
    has_free |= reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(&map[off])->Type == EfiConventionalMemory;
  EXPECT_TRUE(has_free);
  // The map changes with any allocation: the old key no longer works.
  void *p;
  bs->AllocatePool(EfiBootServicesData, 1, &p);
  EXPECT_EQ(bs->ExitBootServices(platform.FirmwareImage(), key), EFI_INVALID_PARAMETER);
  bs->FreePool(p);
  // Reuses the buffer and the size from the earlier call, so it relies on the map not having
  // outgrown them after the free.
  ASSERT_EQ(bs->GetMemoryMap(&size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(map.data()), &key, &desc_size, &version),
            EFI_SUCCESS);
  EXPECT_EQ(bs->ExitBootServices(platform.FirmwareImage(), key), EFI_SUCCESS);
  EXPECT_TRUE(platform.BootServicesExited());
}

TEST_F(MiscTest, ControllerWatchdogAndMonotonicCallsAreRecorded) {
  int iface;
  EFI_HANDLE c = NewHandle(TestGuid(60), &iface);
  EXPECT_EQ(bs->ConnectController(c, nullptr, nullptr, TRUE), EFI_SUCCESS);
  // Sets the status that later controller calls return. The disconnect fails with it but is still
  // recorded, which is why two calls are expected.
  platform.SetControllerStatus(EFI_NOT_FOUND);
  EXPECT_EQ(bs->DisconnectController(c, nullptr, nullptr), EFI_NOT_FOUND);
  ASSERT_EQ(platform.ControllerCalls().size(), 2u);
  EXPECT_EQ(platform.ControllerCalls()[0].kind, host::ControllerCall::Connect);
  EXPECT_TRUE(platform.ControllerCalls()[0].recursive);
  EXPECT_EQ(platform.ControllerCalls()[1].controller, c);

  CHAR16 why[] = u"boot";
  // The size is in bytes with the terminator, 10 for these five units, yet the recorded text ends
  // before the terminator.
  EXPECT_EQ(bs->SetWatchdogTimer(300, 0x10000, sizeof why, why), EFI_SUCCESS);
  ASSERT_EQ(platform.WatchdogCalls().size(), 1u);
  EXPECT_EQ(platform.WatchdogCalls()[0].timeout, 300u);
  EXPECT_EQ(platform.WatchdogCalls()[0].data, u"boot");

  UINT64 a = 0, b = 0;
  bs->GetNextMonotonicCount(&a);
  bs->GetNextMonotonicCount(&b);
  EXPECT_GT(b, a);
}

TEST_F(MiscTest, LocateHandleReportsTheSizeItNeeds) {
  int i1, i2;
  const EFI_GUID g = TestGuid(61);
  NewHandle(g, &i1);
  NewHandle(g, &i2);
  UINTN size = 0;
  EXPECT_EQ(bs->LocateHandle(ByProtocol, &g, nullptr, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 2 * sizeof(EFI_HANDLE));
  const EFI_GUID none = TestGuid(62);
  // With no matching handle the result is not found, even with a null buffer; too small is kept
  // for when there is something to return.
  EXPECT_EQ(bs->LocateHandle(ByProtocol, &none, nullptr, &size, nullptr), EFI_NOT_FOUND);
  // Starts as a real address, so the null below shows that the failed lookup cleared it.
  VOID *iface = &i1;
  EXPECT_EQ(bs->LocateProtocol(&none, nullptr, &iface), EFI_NOT_FOUND);
  EXPECT_EQ(iface, nullptr);
}

}  // namespace
}  // namespace host_test
