#include "post/boot/boot_flow_variable.h"

#include "engine/engine_globals.h"
#include "post/boot/boot_options.h"
#include "support/pool.h"
#include "uefi/runtime_services.h"

namespace {

constexpr UINT32 BOOT_FLOW_ATTRIBUTES = EFI_VARIABLE_BOOTSERVICE_ACCESS;

}  // namespace

BOOLEAN ReadExactVariable(const CHAR16 *Name, const EFI_GUID *Guid, VOID *Buffer, UINTN Size) {
  if (gEngineRT == nullptr || Buffer == nullptr || Size == 0) return FALSE;
  VOID *copy = AllocPool(Size);
  if (copy == nullptr) return FALSE;
  UINTN size = Size;
  EFI_GUID guid = *Guid;
  BOOLEAN read = !EFI_ERROR(gEngineRT->GetVariable(Name, &guid, nullptr, &size, copy)) && size == Size;
  if (read) {
    const UINT8 *from = static_cast<const UINT8 *>(copy);
    UINT8 *to = static_cast<UINT8 *>(Buffer);
    for (UINTN i = 0; i < Size; ++i) to[i] = from[i];
  }
  FreeAndClear(&copy);
  return read;
}

UINT32 ReadBootFlowVariable() {
  EFI_GUID guid = BOOT_FLOW_VARIABLE_GUID;
  UINT32 value = 0;
  return ReadExactVariable(u"BootFlow", &guid, &value, sizeof(value)) ? value : 0;
}

EFI_STATUS WriteBootFlowVariable(UINT32 Value) {
  EFI_GUID guid = BOOT_FLOW_VARIABLE_GUID;
  return gEngineRT->SetVariable(u"BootFlow", &guid, BOOT_FLOW_ATTRIBUTES, sizeof(Value), &Value);
}
