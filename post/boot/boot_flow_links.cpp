#include "post/boot/boot_flow_links.h"

#include "engine/engine_globals.h"
#include "post/boot/boot_launch.h"
#include "uefi/protocols/legacy_bios.h"

// The boot flow launches through the boot options' own launch path: BootNext
// and BootOrder entries by number, the removable-media path and the built-in
// application by file.
EFI_STATUS BootFlowBootOption(UINT16 OptionNumber, UINT16 *BootOrderEntry) {
  return BootOptionByNumber(OptionNumber, BootOrderEntry, 0);
}

EFI_STATUS BootFlowBootFilePath(const CHAR16 *FilePath) { return BootFilePath(FilePath); }
EFI_STATUS BootFlowBootFvFile(const EFI_GUID *FileGuid) { return BootFvFile(FileGuid); }

EFI_STATUS BootFlowLegacyBootAny() {
  EFI_GUID guid = EFI_LEGACY_BIOS_PROTOCOL_GUID;
  VOID *found = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&guid, nullptr, &found)) || found == nullptr) return EFI_NOT_FOUND;
  auto *bios = static_cast<EFI_LEGACY_BIOS_PROTOCOL *>(found);
  return bios->LegacyBoot(bios, nullptr, 0, nullptr);
}
