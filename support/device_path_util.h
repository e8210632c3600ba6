// Device-path size, copy and append.
//
// A device path is a run of nodes, each with a 4-byte header (type, sub-type,
// little-endian u16 length that includes the header), ending with the 4-byte
// end-of-entire-path node (type 0x7F, sub-type 0xFF). A path with a node
// shorter than its header or of type 0 before the end node is invalid: its
// size is 0 and it is never copied or extended.
#pragma once

#include "uefi/device_path.h"

// The 4-byte end-of-entire-path node: the empty device path, and the
// terminator AppendPathNode writes.
extern const EFI_DEVICE_PATH_PROTOCOL EndOfPathTemplate;

// The length of one node as its header states it.
UINT16 DevicePathNodeLength(const EFI_DEVICE_PATH_PROTOCOL *Node);

// Size in bytes including the end node; 0 for a null or invalid path.
UINTN DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path);

// As DevicePathSize for a path held in a buffer of Limit bytes: 0 unless the
// whole path, end node included, lies within the buffer. Nothing beyond the
// buffer is read. For paths from variables, files and packets.
UINTN DevicePathSizeBounded(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN Limit);

// A new pool copy of the path; null for a null or invalid path or when the
// allocation fails.
EFI_DEVICE_PATH_PROTOCOL *CopyDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// A new pool path: Path without its end node, then Node, then an end node.
// Without a node it is a copy of Path (of the empty path when Path is null
// too); a null Path stands for the empty path. Null when Path or Node is
// invalid or the allocation fails.
EFI_DEVICE_PATH_PROTOCOL *AppendPathNode(const EFI_DEVICE_PATH_PROTOCOL *Path, const EFI_DEVICE_PATH_PROTOCOL *Node);
