#include "support/device_path_util.h"

#include "support/pool.h"
#include "support/tables.h"

const EFI_DEVICE_PATH_PROTOCOL EndOfPathTemplate = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};

namespace {

constexpr UINTN kNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr UINTN kNoLimit = ~static_cast<UINTN>(0);

BOOLEAN IsEndOfPath(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return node->Type == END_DEVICE_PATH_TYPE && node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

BOOLEAN IsUsableNode(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return node->Type != 0 && DevicePathNodeLength(node) >= kNodeHeaderSize;
}

// Walks the nodes while they lie within Limit bytes. A node of type 0, a node
// shorter than its own header, or a path that leaves the limit before its end
// node makes the path invalid (0): a path without its end node must never be
// copied, or every later walk over the copy runs off its end.
UINTN WalkPath(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN limit) {
  if (path == nullptr) return 0;
  const UINT8 *bytes = reinterpret_cast<const UINT8 *>(path);
  UINTN size = 0;
  for (;;) {
    if (limit - size < kNodeHeaderSize) return 0;
    const auto *node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes + size);
    if (IsEndOfPath(node)) return size + kNodeHeaderSize;
    if (!IsUsableNode(node) || limit - size < DevicePathNodeLength(node)) return 0;
    size += DevicePathNodeLength(node);
  }
}

}  // namespace

UINT16 DevicePathNodeLength(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  return static_cast<UINT16>(Node->Length[0] | (Node->Length[1] << 8));
}

UINTN DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path) { return WalkPath(Path, kNoLimit); }

UINTN DevicePathSizeBounded(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN Limit) { return WalkPath(Path, Limit); }

EFI_DEVICE_PATH_PROTOCOL *CopyDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN size = DevicePathSize(Path);
  if (size == 0) return nullptr;
  VOID *copy = AllocPool(size);
  if (copy == nullptr) return nullptr;
  gSupportBS->CopyMem(copy, Path, size);
  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(copy);
}

EFI_DEVICE_PATH_PROTOCOL *AppendPathNode(const EFI_DEVICE_PATH_PROTOCOL *Path, const EFI_DEVICE_PATH_PROTOCOL *Node) {
  if (Node == nullptr) return CopyDevicePath(Path != nullptr ? Path : &EndOfPathTemplate);
  UINTN pathPart = 0;
  if (Path != nullptr) {
    UINTN size = DevicePathSize(Path);
    if (size == 0) return nullptr;
    pathPart = size - kNodeHeaderSize;
  }
  if (!IsUsableNode(Node)) return nullptr;
  UINTN nodeLength = DevicePathNodeLength(Node);
  auto *out = static_cast<UINT8 *>(AllocPool(pathPart + nodeLength + kNodeHeaderSize));
  if (out == nullptr) return nullptr;
  if (pathPart != 0) gSupportBS->CopyMem(out, Path, pathPart);
  gSupportBS->CopyMem(out + pathPart, Node, nodeLength);
  gSupportBS->CopyMem(out + pathPart + nodeLength, &EndOfPathTemplate, kNodeHeaderSize);
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(out);
}
