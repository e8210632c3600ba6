#include "engine/forms/control_values.h"

#include "engine/forms/callbacks.h"
#include "engine/engine_globals.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"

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

const UINT8 *OpcodeOf(const CONTROL_RECORD *Control) {
  return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Control->Opcode));
}

// Questions whose text is kept encoded, by form set and question id.
struct ENCODED_QUESTION {
  EFI_GUID FormSetGuid;
  UINT32 QuestionId;
  UINT8 Encoded;
};
constexpr ENCODED_QUESTION kEncodedQuestions[] = {{{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, 0, 0}};

// Bounds a varstore field: the given value when it is at most Max, else the
// stored one when that is, else Fallback.
UINT8 BoundField(UINT8 Given, UINT8 Stored, UINT8 Max, UINT8 Fallback) {
  if (Given <= Max) return Given;
  if (Stored <= Max) return Stored;
  return Fallback;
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
    // The list stores at most its maximum of entries, however many options
    // the IFR lists: more would reach past the question's bytes.
    const UINTN maxEntries = Op[0] == EFI_IFR_ORDERED_LIST_OP ? IfrU8(Op, 13) : count;
    return static_cast<UINTN>(width) * (count < maxEntries ? count : maxEntries);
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

BOOLEAN IsEncodedPassword(CONTROL_RECORD *Control) {
  if (Control == nullptr) return FALSE;
  EFI_GUID guid = {};
  PAGE_RECORD *page = nullptr;
  if (gPageTable != nullptr && gFormSetHandleTable != nullptr && gFormSetHandleRecords != nullptr &&
      !EFI_ERROR(GetPageRecord(Control->PageIndex, &page)) && page->FormSetIndex < gFormSetHandleTable->Count) {
    CopyBytes(&guid, &gFormSetHandleRecords[page->FormSetIndex].FormSetGuid, sizeof(guid));
  }
  const UINT8 *op = OpcodeOf(Control);
  const UINT16 questionId = op != nullptr ? IfrU16(op, 6) : 0;
  for (const ENCODED_QUESTION &row : kEncodedQuestions) {
    if (row.QuestionId == questionId && SameGuid(&row.FormSetGuid, &guid)) return row.Encoded != 0;
  }
  return Control->VariableIndex == VAR_INDEX_ENGINE_SETUP || Control->VariableIndex == VAR_INDEX_HDD_SECURITY;
}

UINT8 DateTimeStorageKind(const CONTROL_RECORD *Control) { return DateTimeStorage(OpcodeOf(Control)); }

EFI_STATUS ReadDateTimeValue(CONTROL_RECORD *Control, EFI_TIME *Time) {
  if (Control == nullptr || Time == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *op = OpcodeOf(Control);
  switch (DateTimeStorage(op)) {
    case QF_TIME_STORAGE_TIME:
      if (gEngineRT == nullptr) return EFI_NOT_READY;
      return gEngineRT->GetTime(Time, nullptr);
    case QF_TIME_STORAGE_WAKEUP: {
      if (gEngineRT == nullptr) return EFI_NOT_READY;
      BOOLEAN enabled = FALSE, pending = FALSE;
      return gEngineRT->GetWakeupTime(&enabled, &pending, Time);
    }
    case QF_TIME_STORAGE:
      return EFI_UNSUPPORTED;
    default:
      break;
  }
  const BOOLEAN date = op[0] == EFI_IFR_DATE_OP;
  UINT8 bytes[4] = {};
  const UINTN width = date ? 4 : 3;
  EFI_STATUS status = ReadCachedValue(Control->VariableIndex, GetIfrVarOffset(op), width, bytes, 0);
  if (EFI_ERROR(status)) return status;
  if (date) {
    Time->Year = ReadU16(bytes);
    Time->Month = bytes[2];
    Time->Day = bytes[3];
  } else {
    Time->Hour = bytes[0];
    Time->Minute = bytes[1];
    Time->Second = bytes[2];
  }
  return EFI_SUCCESS;
}

EFI_STATUS WriteDateTimeValue(CONTROL_RECORD *Control, const EFI_TIME *Time) {
  if (Control == nullptr || Time == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *op = OpcodeOf(Control);
  EFI_TIME copy = *Time;
  switch (DateTimeStorage(op)) {
    case QF_TIME_STORAGE_TIME:
      if (gEngineRT == nullptr) return EFI_NOT_READY;
      return gEngineRT->SetTime(&copy);
    case QF_TIME_STORAGE_WAKEUP:
      if (gEngineRT == nullptr) return EFI_NOT_READY;
      return gEngineRT->SetWakeupTime(TRUE, &copy);
    case QF_TIME_STORAGE:
      return EFI_UNSUPPORTED;
    default:
      break;
  }
  const BOOLEAN date = op[0] == EFI_IFR_DATE_OP;
  const UINTN width = date ? 4 : 3;
  const UINTN offset = GetIfrVarOffset(op);
  UINT8 stored[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // A stored value that cannot be read gives way to the fallbacks.
  (VOID)ReadCachedValue(Control->VariableIndex, offset, width, stored, 0);
  UINT8 bytes[4] = {};
  if (date) {
    WriteU16(bytes, Time->Year);
    bytes[2] = BoundField(Time->Month, stored[2], 12, 1);
    bytes[3] = BoundField(Time->Day, stored[3], 31, 1);
  } else {
    bytes[0] = BoundField(Time->Hour, stored[0], 23, 0);
    bytes[1] = BoundField(Time->Minute, stored[1], 59, 0);
    bytes[2] = BoundField(Time->Second, stored[2], 59, 0);
  }
  return WriteCachedValue(Control->VariableIndex, offset, width, bytes);
}

EFI_STATUS FindQuestionOnPage(UINT16 PageIndex, UINT16 QuestionId, UINT16 *ControlIndex) {
  PAGE_RECORD *page = nullptr;
  if (ControlIndex == nullptr || gControlArea == nullptr || EFI_ERROR(GetPageRecord(PageIndex, &page))) return EFI_NOT_FOUND;
  for (UINT32 i = 0; i < page->ControlCount && i <= 0xFFFF; ++i) {
    const auto *control = reinterpret_cast<const CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[i]);
    const UINT8 *op = OpcodeOf(control);
    if (op == nullptr) continue;
    switch (op[0]) {
      case EFI_IFR_ONE_OF_OP:
      case EFI_IFR_CHECKBOX_OP:
      case EFI_IFR_NUMERIC_OP:
      case EFI_IFR_PASSWORD_OP:
      case EFI_IFR_ACTION_OP:
      case EFI_IFR_REF_OP:
      case EFI_IFR_DATE_OP:
      case EFI_IFR_TIME_OP:
      case EFI_IFR_STRING_OP:
      case EFI_IFR_ORDERED_LIST_OP:
        if (IfrU16(op, 6) == QuestionId) {
          *ControlIndex = static_cast<UINT16>(i);
          return EFI_SUCCESS;
        }
        break;
      default:
        break;
    }
  }
  return EFI_NOT_FOUND;
}

UINTN DayOfWeek(const EFI_TIME *Time) {
  INT64 month = static_cast<INT64>(Time->Month) - 2;
  INT64 year = Time->Year;
  if (month <= 0) {
    month += 12;
    year -= 1;
  }
  const INT64 cent = year / 100;
  const INT64 yy = year - 100 * cent;
  INT64 day = (static_cast<INT64>(Time->Day) + (13 * month - 1) / 5 + yy + yy / 4 + cent / 4 + 5 * cent) % 7;
  // Truncating division can leave a negative remainder (year 0 in January or
  // February); the weekday is its positive counterpart.
  if (day < 0) day += 7;
  return static_cast<UINTN>(day);
}
