#include "engine/control_values.h"

#include "engine/callbacks.h"
#include "engine/ifr_access.h"
#include "engine/setup_data.h"
#include "engine/variable_cache.h"
#include "support/pool.h"
#include "uefi/ifr.h"

namespace {

constexpr UINTN RETRIEVE_ACTION = 2;

// Where a DATE or TIME control keeps its value: the varstore (0), the clock
// (0x10) or the wake-up timer (0x20); a control without an opcode uses the
// clock.
UINT8 DateTimeStorage(const UINT8 *Op) {
  if (Op == nullptr) return QF_TIME_STORAGE_TIME;
  if (Op[0] != EFI_IFR_DATE_OP && Op[0] != EFI_IFR_TIME_OP) return QF_TIME_STORAGE_NORMAL;
  return static_cast<UINT8>(IfrU8(Op, 13) & QF_TIME_STORAGE);
}

// The bytes a control's value takes in its store.
UINTN ValueWidth(CONTROL_RECORD *Control, const UINT8 *Op) {
  if (Control->Type == CONTROL_TYPE_ORDERED_LIST) {
    UINT8 type = 0, width = 0;
    GetOptionValueType(Control, &type, &width);
    UINT16 *tokens = nullptr;
    UINT16 count = 0;
    EFI_HII_HANDLE handle = nullptr;
    if (EFI_ERROR(GetOptionList(Control, &handle, &tokens, nullptr, &count, nullptr, nullptr))) count = 0;
    FreeAndClear(&tokens);
    return static_cast<UINTN>(width) * count;
  }
  return GetIfrStorageWidth(Op);
}

BOOLEAN ReloadableType(UINT16 Type) {
  switch (Type) {
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_PASSWORD:
    case CONTROL_TYPE_ORDERED_LIST:
    case CONTROL_TYPE_STRING:
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME:
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

EFI_STATUS ReloadControlFromStore(CONTROL_RECORD *Control) {
  if (Control == nullptr) return EFI_INVALID_PARAMETER;
  if (!ReloadableType(Control->Type)) return EFI_UNSUPPORTED;
  const UINT8 *op = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Control->Opcode));
  // Without an opcode there is no offset to read at.
  if (op == nullptr) return EFI_SUCCESS;
  const UINTN width = ValueWidth(Control, op);
  const UINTN offset = GetIfrVarOffset(op);
  if (width == 0) return EFI_SUCCESS;

  // The store's copy: the whole NVRAM variable or HII varstore. A store that
  // cannot be read, or is too short, leaves the cache as it is.
  UINTN size = 0;
  UINT8 *stored = static_cast<UINT8 *>(GetVariableByIndex(Control->VariableIndex, &size));
  if (stored == nullptr || size < offset + width) {
    FreeAndClear(&stored);
    return EFI_SUCCESS;
  }
  EFI_STATUS status = EFI_SUCCESS;
  const BOOLEAN dateTime = Control->Type == CONTROL_TYPE_DATE || Control->Type == CONTROL_TYPE_TIME;
  if (dateTime && DateTimeStorage(op) != QF_TIME_STORAGE_NORMAL) {
    // The clock and the wake-up timer are read where they are shown.
  } else {
    UINT8 *cached = static_cast<UINT8 *>(AllocZeroPool(width));
    if (cached == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else if (!EFI_ERROR(AccessCacheSlot(CACHE_SLOT_READ, gVariableCache, Control->VariableIndex, offset, width, cached))) {
      // The raw bytes are compared (a language question's cached value reads
      // as a position, its store holds the code).
      if (MemCompare(cached, stored + offset, width) != 0) {
        // Straight into the working copy: no hook, nothing marked changed.
        status = AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, Control->VariableIndex, offset, width, stored + offset);
      } else if ((Control->Flags & CONTROL_FLAG_CALLBACK) != 0) {
        status = InvokeControlCallback(Control, Control->QuestionId, 0, RETRIEVE_ACTION);
      }
    }
    FreeAndClear(&cached);
  }
  FreeAndClear(&stored);
  return status;
}
