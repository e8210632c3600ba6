#include "engine/config_strings.h"

#include "engine/ifr_access.h"
#include "engine/setup_data.h"

UINT16 GetCheckboxControlType(const CONTROL_RECORD *Control) {
  const UINT8 *op = Control == nullptr ? nullptr : reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Control->Opcode));
  if (op == nullptr || !IfrOpHasScope(op)) return CONTROL_TYPE_CHECKBOX;
  const UINT8 *end = IfrWalkEnd(op);
  UINTN depth = 0;
  for (const UINT8 *p = op; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0 || --depth == 0) break;
      continue;
    }
    EFI_GUID guid;
    if (p[0] == EFI_IFR_GUID_OP && IfrGuid(p, 2, &guid) && __builtin_memcmp(&guid, &CHECKBOX_GUIDED_TYPE_GUID, sizeof(guid)) == 0)
      return CONTROL_TYPE_CHECKBOX_GUIDED;
    if (IfrOpHasScope(p)) ++depth;
  }
  return CONTROL_TYPE_CHECKBOX;
}
