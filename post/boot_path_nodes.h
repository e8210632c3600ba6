// Small helpers of the boot-option code for walking device paths that were
// checked already (every node at least 4 bytes, an end node inside).
#pragma once

#include "support/base_lib.h"
#include "support/device_path_util.h"

namespace boot_paths {

inline const EFI_DEVICE_PATH_PROTOCOL *NextNode(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(node) + DevicePathNodeLength(node));
}

inline BOOLEAN IsEndNode(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return node->Type == END_DEVICE_PATH_TYPE && node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

}  // namespace boot_paths
