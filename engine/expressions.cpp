#include "engine/expressions.h"

#include "engine/ifr_access.h"

UINTN GetConditionHeaderLength(const UINT8 *Opcode, const UINT8 *End) {
  if (Opcode == nullptr) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_NO_SUBMIT_IF_OP:
    case EFI_IFR_INCONSISTENT_IF_OP:
    case EFI_IFR_GRAY_OUT_IF_OP:
    case EFI_IFR_DISABLE_IF_OP: break;
    default: return 0;
  }
  const UINT8 *end = End != nullptr ? End : IfrWalkEnd(Opcode);
  if (!IfrOpcodeFits(Opcode, end)) return 0;
  UINTN depth = 0;
  UINTN length = IfrOpLength(Opcode);
  for (const UINT8 *p = IfrNextOpcode(Opcode, end); p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    length += IfrOpLength(p);
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0) return length;
      --depth;
    } else if (IfrOpHasScope(p)) {
      ++depth;
    }
    if (depth == 0) return length;
  }
  return 0;
}
