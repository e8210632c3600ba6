// Drives behind boot options: the whole disk of a partition.
#pragma once

#include "uefi/base.h"

// The whole disk's Block I/O handle for a partition's handle, else Handle.
EFI_HANDLE GetWholeDiskHandle(EFI_HANDLE Handle);
