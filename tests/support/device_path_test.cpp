// Device-path size, copy and append on valid, empty, null and malformed paths.
// Malformed paths sit in heap buffers of exactly their size, so a walk that
// runs off one is an AddressSanitizer error.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "test_firmware.h"
#include "support/device_path_util.h"
#include "support/pool.h"

using supporttest::TestFirmware;

namespace {

using Bytes = std::vector<UINT8>;

Bytes Node(UINT8 type, UINT8 subType, UINT16 length, UINT8 fill = 0x11) {
  Bytes b(length < 4 ? 4 : length, fill);
  b[0] = type;
  b[1] = subType;
  b[2] = static_cast<UINT8>(length & 0xFF);
  b[3] = static_cast<UINT8>(length >> 8);
  return b;
}

Bytes Pci(UINT8 device) { return Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, device); }
Bytes End() { return Node(END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4); }

Bytes Join(std::initializer_list<Bytes> parts) {
  size_t total = 0;
  for (const auto &p : parts) total += p.size();
  Bytes out;
  out.reserve(total);  // exactly, so a read past the path leaves the heap block
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const EFI_DEVICE_PATH_PROTOCOL *Path(const Bytes &b) { return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(b.data()); }

Bytes Contents(const EFI_DEVICE_PATH_PROTOCOL *p, size_t size) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(p);
  return Bytes(bytes, bytes + size);
}

}  // namespace

TEST(DevicePathSize, NullEndOnlyAndValidPaths) {
  TestFirmware fw;
  EXPECT_EQ(DevicePathSize(nullptr), 0u);
  EXPECT_EQ(DevicePathSize(&EndOfPathTemplate), 4u);
  Bytes path = Join({Pci(1), Pci(2), Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 30), End()});
  EXPECT_EQ(DevicePathSize(Path(path)), path.size());
  Bytes instances = Join({Pci(1), Node(END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, 4), Pci(2), End()});
  EXPECT_EQ(DevicePathSize(Path(instances)), instances.size()) << "an end-of-instance node does not end the path";
}

TEST(DevicePathSize, MalformedNodesMakeThePathInvalid) {
  TestFirmware fw;
  const struct {
    const char *what;
    Bytes path;
  } cases[] = {
      {"a lone node of length 0", Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, 0)},
      {"a lone node of length 1", Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, 1)},
      {"a lone node of length 3", Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, 3)},
      {"a lone node of type 0", Node(0, 1, 4)},
      {"length 0 after a good node", Join({Pci(1), Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, 0)})},
      {"length 3 after a good node", Join({Pci(1), Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, 3)})},
      {"type 0 after a good node", Join({Pci(1), Node(0, 0, 6)})},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DevicePathSize(Path(c.path)), 0u) << c.what;
    EXPECT_EQ(DevicePathSizeBounded(Path(c.path), c.path.size()), 0u) << c.what;
    EXPECT_EQ(CopyDevicePath(Path(c.path)), nullptr) << c.what;
    EXPECT_EQ(AppendPathNode(Path(c.path), Path(Pci(9))), nullptr) << c.what;
  }
  EXPECT_EQ(fw.Allocations(), 0u) << "an invalid path is never copied";
}

TEST(DevicePathSizeBounded, StaysWithinTheBuffer) {
  TestFirmware fw;
  Bytes good = Join({Pci(1), Pci(2), End()});
  EXPECT_EQ(DevicePathSizeBounded(Path(good), good.size()), good.size());
  EXPECT_EQ(DevicePathSizeBounded(Path(good), good.size() + 10), good.size());
  EXPECT_EQ(DevicePathSizeBounded(Path(good), good.size() - 1), 0u) << "the end node leaves the buffer";
  EXPECT_EQ(DevicePathSizeBounded(Path(good), 0), 0u);

  Bytes noEnd = Join({Pci(1), Pci(2)});
  EXPECT_EQ(DevicePathSizeBounded(Path(noEnd), noEnd.size()), 0u) << "no end node within the buffer";
  Bytes tooLong = Join({Pci(1), Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 200)});
  EXPECT_EQ(DevicePathSizeBounded(Path(tooLong), 40), 0u) << "a node reaching past the buffer";
  Bytes partialHeader = Join({Pci(1), Bytes{0x7F, 0xFF}});
  EXPECT_EQ(DevicePathSizeBounded(Path(partialHeader), partialHeader.size()), 0u);
  EXPECT_EQ(DevicePathSizeBounded(nullptr, 100), 0u);
}

TEST(CopyDevicePath, CopiesTheWholePath) {
  TestFirmware fw;
  EXPECT_EQ(CopyDevicePath(nullptr), nullptr);
  Bytes path = Join({Pci(3), Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, 10, 0x22), End()});
  EFI_DEVICE_PATH_PROTOCOL *copy = CopyDevicePath(Path(path));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Contents(copy, path.size()), path);
  FreeAndClear(&copy);

  fw.FailNextAllocation();
  EXPECT_EQ(CopyDevicePath(Path(path)), nullptr);
  EXPECT_TRUE(fw.LivePool().empty());
}

TEST(AppendPathNode, PathNodeAndEnd) {
  TestFirmware fw;
  Bytes path = Join({Pci(1), Pci(2), End()});
  Bytes node = Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 14, 0x33);
  struct {
    const char *what;
    const EFI_DEVICE_PATH_PROTOCOL *path, *node;
    Bytes want;
  } cases[] = {
      {"path and node", Path(path), Path(node), Join({Pci(1), Pci(2), node, End()})},
      {"null path", nullptr, Path(node), Join({node, End()})},
      {"empty path", &EndOfPathTemplate, Path(node), Join({node, End()})},
      {"null node copies the path", Path(path), nullptr, path},
      {"null path and node give the empty path", nullptr, nullptr, End()},
  };
  for (const auto &c : cases) {
    EFI_DEVICE_PATH_PROTOCOL *out = AppendPathNode(c.path, c.node);
    ASSERT_NE(out, nullptr) << c.what;
    EXPECT_EQ(DevicePathSize(out), c.want.size()) << c.what;
    EXPECT_EQ(Contents(out, c.want.size()), c.want) << c.what;
    FreeAndClear(&out);
  }
  EXPECT_TRUE(fw.LivePool().empty());
}

TEST(AppendPathNode, RefusesBadNodesAndFailedAllocations) {
  TestFirmware fw;
  Bytes path = Join({Pci(1), End()});
  for (UINT16 length : {0, 1, 3}) EXPECT_EQ(AppendPathNode(Path(path), Path(Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, length))), nullptr) << length;
  EXPECT_EQ(AppendPathNode(nullptr, Path(Node(0, 0, 6))), nullptr) << "a node of type 0";
  EXPECT_EQ(fw.Allocations(), 0u);
  fw.FailNextAllocation();
  EXPECT_EQ(AppendPathNode(Path(path), Path(Pci(2))), nullptr);
  EXPECT_TRUE(fw.LivePool().empty());
}
