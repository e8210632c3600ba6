#include "post/drive_names.h"

#include "engine/engine_globals.h"
#include "support/device_path_util.h"
#include "support/pool.h"
#include "uefi/protocols/block_io.h"

namespace {

BOOLEAN IsPartition(EFI_HANDLE handle) {
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&blockIo))) ||
      blockIo == nullptr || blockIo->Media == nullptr)
    return FALSE;
  return blockIo->Media->LogicalPartition;
}

// Ends the path at its last node (the end node moves forward); FALSE when
// nothing is left to remove.
BOOLEAN DropLastNode(EFI_DEVICE_PATH_PROTOCOL *path) {
  EFI_DEVICE_PATH_PROTOCOL *node = path;
  EFI_DEVICE_PATH_PROTOCOL *last = nullptr;
  while (node->Type != END_DEVICE_PATH_TYPE) {
    last = node;
    node = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<UINT8 *>(node) + DevicePathNodeLength(node));
  }
  if (last == nullptr) return FALSE;
  *last = EndOfPathTemplate;
  return TRUE;
}

}  // namespace

EFI_HANDLE GetWholeDiskHandle(EFI_HANDLE Handle) {
  if (!IsPartition(Handle)) return Handle;
  EFI_DEVICE_PATH_PROTOCOL *own = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(Handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&own)))) return Handle;
  EFI_DEVICE_PATH_PROTOCOL *copy = CopyDevicePath(own);
  if (copy == nullptr) return Handle;
  EFI_HANDLE result = Handle;
  while (DropLastNode(copy)) {
    EFI_DEVICE_PATH_PROTOCOL *remaining = copy;
    EFI_HANDLE disk = nullptr;
    if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &disk))) continue;
    if (!IsPartition(disk)) {
      result = disk;
      break;
    }
  }
  FreeAndClear(&copy);
  return result;
}
