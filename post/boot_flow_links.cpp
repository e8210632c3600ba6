#include "post/boot_flow_links.h"

#include "engine/engine_globals.h"
#include "post/boot_options.h"
#include "uefi/protocols/legacy_bios.h"
#include "uefi/runtime_services.h"

namespace {

constexpr UINT32 BOOT_CURRENT_ATTRIBUTES = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

}  // namespace

// The least launch: BootCurrent names the option while its image is loaded
// from the option's device path and started.
EFI_STATUS BootFlowBootOption(UINT16 OptionNumber, UINT16 *BootOrderEntry) {
  BOOT_OPTION *option = FindBootOption(OptionNumber);
  if (option == nullptr) return EFI_NOT_FOUND;
  EFI_GUID global = EFI_GLOBAL_VARIABLE;
  UINT16 number = OptionNumber;
  gEngineRT->SetVariable(u"BootCurrent", &global, BOOT_CURRENT_ATTRIBUTES, sizeof(number), &number);
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = gEngineBS->LoadImage(TRUE, gEngineImageHandle, option->DevicePath, nullptr, 0, &image);
  if (!EFI_ERROR(status)) status = gEngineBS->StartImage(image, nullptr, nullptr);
  gEngineRT->SetVariable(u"BootCurrent", &global, BOOT_CURRENT_ATTRIBUTES, 0, nullptr);
  return status;
}

// Removable media and the built-in application are not searched yet.
EFI_STATUS BootFlowBootFilePath(const CHAR16 *FilePath) { return EFI_NOT_FOUND; }
EFI_STATUS BootFlowBootFvFile(const EFI_GUID *FileGuid) { return EFI_NOT_FOUND; }

EFI_STATUS BootFlowLegacyBootAny() {
  EFI_GUID guid = EFI_LEGACY_BIOS_PROTOCOL_GUID;
  VOID *found = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&guid, nullptr, &found)) || found == nullptr) return EFI_NOT_FOUND;
  auto *bios = static_cast<EFI_LEGACY_BIOS_PROTOCOL *>(found);
  return bios->LegacyBoot(bios, nullptr, 0, nullptr);
}
