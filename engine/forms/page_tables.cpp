/*
 * Answers questions about a control by reading the IFR opcodes its record points at, copies those
 * opcodes, and makes two calls that reach a form set's driver. A control's conditions lie in front
 * of its opcode, so walks through them stop at the opcode or at the end of the condition's region.
 * GetSpecialControlKind joins the lookups: GetConditionVariableIndex finds the variable of the
 * outermost condition, and FindSpecialCondition moves inwards until a variable belongs to the
 * special-control table. Both driver calls keep BrowserCallingDriver set while they run.
 */
#include "engine/forms/page_tables.h"

#include "engine/forms/callbacks.h"
#include "engine/engine_globals.h"
#include "engine/forms/expression.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/package_notify.h"
#include "engine/store/setup_data.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "uefi/protocols/hii_config_access.h"
#include "uefi/protocols/hii_config_routing.h"
#include "uefi/protocols/hii_database.h"

namespace {

const UINT8 *Ptr(UINT64 value) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(value)); }

CONTROL_RECORD *ControlAt(const PAGE_RECORD *page, UINT32 i) {
  return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(const_cast<PAGE_RECORD *>(page))[i]);
}

// Where a walk from the control's condition may go: up to its opcode when
// that follows in the same buffer, else the end of the condition's region.
const UINT8 *ConditionWalkEnd(const CONTROL_RECORD *control) {
  const UINT8 *condition = Ptr(control->Condition);
  const UINT8 *opcode = Ptr(control->Opcode);
  const UINT8 *regionEnd = IfrWalkEnd(condition);
  // An opcode outside this range lies in another buffer; used as the bound it would let the walk
  // leave the condition's region.
  if (opcode != nullptr && opcode > condition && opcode <= regionEnd) return opcode;
  return regionEnd;
}

// Sets the browser-calls-driver flag for one call and restores it after.
struct DriverCallScope {
  // The earlier value is kept so that a nested scope leaves the flag set for the call around it;
  // only the scope that found it clear clears it again.
  BOOLEAN was = BrowserCallingDriver;
  DriverCallScope() { BrowserCallingDriver = TRUE; }
  ~DriverCallScope() {
    if (!was) BrowserCallingDriver = FALSE;
  }
};

// Variable index 0 is a valid answer, so *found tells a hit from a miss. It is not cleared here:
// the caller sets it to FALSE first.
UINT32 FindQuestionOnPage(const PAGE_RECORD *page, UINT16 questionId, BOOLEAN *found) {
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    const CONTROL_RECORD *c = ControlAt(page, i);
    if (c->QuestionId == questionId) {
      *found = TRUE;
      return c->VariableIndex;
    }
  }
  return 0;
}

// Offsets count from the start of the table. The caller checks that the table exists and that i is
// below its Count.
const VARIABLE_RECORD *SpecialEntry(UINT32 i) {
  return reinterpret_cast<const VARIABLE_RECORD *>(reinterpret_cast<const UINT8 *>(gSpecialControlTable) +
                                                   OffsetTableEntries(gSpecialControlTable)[i]);
}

}  // namespace

BOOLEAN IsEfiVariable(UINT32 Index, const VARIABLE_RECORD *Record) {
  if (Record != nullptr && (Record->Flags & VARIABLE_FLAG_EFI_VARSTORE) != 0) return TRUE;
  // Without the flag the index alone decides, even for a null record: 15 and 22 give TRUE, 16 to
  // 21 give FALSE.
  return (Index >= 1 && Index <= 15) || (Index >= 22 && Index <= 25) || (Index >= 47 && Index <= 54) ? TRUE : FALSE;
}

// Reads the first test of the leading condition and looks its question id up, on the control's own
// page first and then on the other pages of the same HII handle. 0 is also the answer when there
// is no such condition, when it starts with another kind of test, or when no page has the
// question.
UINT32 GetConditionVariableIndex(const CONTROL_RECORD *Control) {
  if (Control == nullptr) return 0;
  const UINT8 *condition = Ptr(Control->Condition);
  if (condition == nullptr || (condition[0] != EFI_IFR_SUPPRESS_IF_OP && condition[0] != EFI_IFR_GRAY_OUT_IF_OP)) return 0;
  const UINT8 *end = ConditionWalkEnd(Control);
  const UINT8 *test = IfrNextOpcode(condition, end);
  // A negated test names the same question, so one NOT is stepped over.
  if (test != nullptr && test[0] == EFI_IFR_NOT_OP) test = IfrNextOpcode(test, end);
  if (!IfrOpcodeFits(test, end) || (test[0] != EFI_IFR_EQ_ID_VAL_OP && test[0] != EFI_IFR_EQ_ID_VAL_LIST_OP)) return 0;
  // Both accepted opcodes hold the question id at the same offset, so one layout serves for
  // either.
  const UINT16 questionId = IfrU16(test, offsetof(EFI_IFR_EQ_ID_VAL, QuestionId));

  PAGE_RECORD *own = nullptr;
  if (EFI_ERROR(GetPageRecord(Control->PageIndex, &own)) || own->HiiHandle == 0) return 0;
  BOOLEAN found = FALSE;
  UINT32 index = FindQuestionOnPage(own, questionId, &found);
  if (found) return index;
  const UINTN count = gPageTable->Count;
  for (UINTN i = 0; i < count; ++i) {
    PAGE_RECORD *page = nullptr;
    // Question ids are unique only within a form set, so pages of another HII handle could hold an
    // unrelated question with the same id.
    if (i == Control->PageIndex || EFI_ERROR(GetPageRecord(i, &page)) || page->HiiHandle != Control->HiiHandle) continue;
    index = FindQuestionOnPage(page, questionId, &found);
    if (found) return index;
  }
  return 0;
}

// *VariableIndex goes in as the variable of the outermost condition and is rewritten at each step
// inwards, so on success it names the variable that matched.
const UINT8 *FindSpecialCondition(const CONTROL_RECORD *Control, UINT32 *VariableIndex, const VARIABLE_RECORD **Entry) {
  if (Control == nullptr || VariableIndex == nullptr) return nullptr;
  // Working on a copy lets GetConditionVariableIndex be asked about inner conditions while the
  // caller's record keeps its own.
  CONTROL_RECORD scratch = *Control;  // the first 64 bytes: the condition moves through the nest
  const UINT8 *opcode = Ptr(Control->Opcode);
  for (;;) {
    const UINT8 *condition = Ptr(scratch.Condition);
    if (condition == nullptr || opcode == nullptr || condition >= opcode) return nullptr;
    const UINT8 *end = ConditionWalkEnd(&scratch);
    const UINT8 *test = condition;
    if (condition[0] == EFI_IFR_SUPPRESS_IF_OP || condition[0] == EFI_IFR_GRAY_OUT_IF_OP) {
      UINTN depth = 0;
      test = nullptr;
      for (const UINT8 *p = condition; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
        if (p[0] == EFI_IFR_EQ_ID_VAL_OP || p[0] == EFI_IFR_EQ_ID_VAL_LIST_OP) {
          test = p;
          break;
        }
        if (p[0] == EFI_IFR_END_OP) {
          // The condition opens the first scope itself, so depth returns to 0 at its own END. For
          // SUPPRESS_IF, TRUE, END the depth goes 1, 1, 0 and the walk ends without a test.
          if (depth == 0 || --depth == 0) break;
        } else if (IfrOpHasScope(p)) {
          ++depth;
        }
      }
      if (test == nullptr) return nullptr;
    }
    const VARIABLE_RECORD *variable = GetVariableRecord(*VariableIndex);
    if (variable != nullptr && gSpecialControlTable != nullptr) {
      for (UINT32 i = 0; i < gSpecialControlTable->Count; ++i) {
        const VARIABLE_RECORD *entry = SpecialEntry(i);
        // Only the vendor GUID is compared; the variable's name plays no part.
        if (!SameGuid(&entry->VendorGuid, &variable->VendorGuid)) continue;
        if (Entry != nullptr) *Entry = entry;
        return test;
      }
    }
    const UINTN header = GetConditionHeaderLength(condition, end);
    // A header of length 0 would repeat the same condition for ever, and one that reaches the
    // opcode leaves no inner condition to try.
    if (header == 0 || condition + header >= opcode) return nullptr;
    scratch.Condition = reinterpret_cast<UINTN>(condition + header);
    *VariableIndex = GetConditionVariableIndex(&scratch);
  }
}

// The kind is the constant that the condition compares with: a test against 3 gives 3, and a list
// of 5 and 9 gives its first value, 5. An opcode too short to hold that value gives
// NO_SPECIAL_KIND.
UINT16 GetSpecialControlKind(const CONTROL_RECORD *Control, const VARIABLE_RECORD **Entry) {
  UINT32 index = GetConditionVariableIndex(Control);
  const UINT8 *test = FindSpecialCondition(Control, &index, Entry);
  if (test == nullptr) return NO_SPECIAL_KIND;
  if (test[0] == EFI_IFR_EQ_ID_VAL_OP && IfrReadableLength(test) >= sizeof(EFI_IFR_EQ_ID_VAL))
    return IfrU16(test, offsetof(EFI_IFR_EQ_ID_VAL, Value));
  if (test[0] == EFI_IFR_EQ_ID_VAL_LIST_OP && IfrReadableLength(test) >= sizeof(EFI_IFR_EQ_ID_VAL_LIST))
    return IfrU16(test, offsetof(EFI_IFR_EQ_ID_VAL_LIST, ValueList));
  return NO_SPECIAL_KIND;
}

UINT16 GetControlDataWidth(const CONTROL_RECORD *Control) {
  if (Control == nullptr) return 0;
  const UINT8 *opcode = Ptr(Control->Opcode);
  switch (Control->Type) {
    case CONTROL_TYPE_TEXT: return 2;
    case CONTROL_TYPE_DATE: return 4;
    case CONTROL_TYPE_TIME: return 3;
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_PASSWORD:
    case CONTROL_TYPE_STRING: return GetIfrStorageWidth(opcode);
    // This is the number of containers, not of bytes; the two agree only when each container is
    // one byte wide.
    case CONTROL_TYPE_ORDERED_LIST: return IfrU8(opcode, offsetof(EFI_IFR_ORDERED_LIST, MaxContainers));
    default: return 0;
  }
}

// The new block holds the conditions, then the opcode, then zeroed room for the options. With 10
// options, 12 bytes of conditions and a 14-byte opcode it takes 10 * 28 + 12 + 40 = 332 bytes. The
// control is changed only after allocation and registration have both succeeded.
UINT8 *CloneControlOpcodes(UINTN OptionCount, CONTROL_RECORD *Control) {
  if (Control == nullptr || Control->Opcode == 0) return nullptr;
  const UINT8 *opcode = Ptr(Control->Opcode);
  const UINT8 *condition = Ptr(Control->Condition);
  // Only a condition that lies before the opcode in the same buffer is copied.
  UINTN conditionLength = 0;
  const UINT8 *regionEnd = IfrRegionEnd(opcode);
  if (condition != nullptr && condition < opcode && (regionEnd == nullptr || IfrRegionEnd(condition) == regionEnd))
    conditionLength = static_cast<UINTN>(opcode - condition);
  const UINTN opcodeLength = IfrReadableLength(opcode);
  // Room for the opcode and the END of its options, whatever its length.
  const UINTN tail = opcodeLength + 2 > 40 ? opcodeLength + 2 : 40;
  // Dividing the remaining range by the option size keeps the sum on the next line from wrapping
  // around to a block that is too small.
  if (OptionCount > (~static_cast<UINTN>(0) - tail - conditionLength) / CLONED_OPTION_SIZE) return nullptr;
  const UINTN size = OptionCount * CLONED_OPTION_SIZE + conditionLength + tail;
  UINT8 *block = static_cast<UINT8 *>(AllocZeroPool(size));
  if (block == nullptr) return nullptr;
  // The walks find their end through the region, so the copy has to be registered before the
  // control points at it.
  if (EFI_ERROR(RegisterIfrRegion(block, size, reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Control->HiiHandle))))) {
    FreeAndClear(&block);
    return nullptr;
  }
  if (conditionLength != 0) __builtin_memcpy(block, condition, conditionLength);
  if (opcodeLength != 0) __builtin_memcpy(block + conditionLength, opcode, opcodeLength);
  // Without copied conditions the field becomes 0, so the control never pairs a condition in one
  // buffer with an opcode in another.
  Control->Condition = conditionLength != 0 ? reinterpret_cast<UINTN>(block) : 0;
  Control->Opcode = reinterpret_cast<UINTN>(block + conditionLength);
  return block + conditionLength;
}

VOID ReleaseClonedOpcodes(UINT8 **Block) {
  if (Block == nullptr || *Block == nullptr) return;
  // The region goes first, so that no registered region covers freed memory.
  UnregisterIfrRegion(*Block);
  FreeAndClear(Block);
}

EFI_STATUS RouteActionConfig(const CONTROL_RECORD *Control) {
  if (Control == nullptr || Control->Opcode == 0) return EFI_UNSUPPORTED;
  const UINT8 *opcode = Ptr(Control->Opcode);
  // Any other opcode, and the short form of ACTION that carries no configuration string, has
  // nothing to route and counts as success.
  if (opcode[0] != EFI_IFR_ACTION_OP || IfrOpLength(opcode) != sizeof(EFI_IFR_ACTION) || IfrReadableLength(opcode) < sizeof(EFI_IFR_ACTION))
    return EFI_SUCCESS;
  const UINT16 token = IfrU16(opcode, offsetof(EFI_IFR_ACTION, QuestionConfig));
  if (token == 0) return EFI_SUCCESS;
  CHAR16 *config = GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Control->HiiHandle)), token, nullptr);
  EFI_STATUS status = EFI_SUCCESS;
  // A missing or empty string is no error; the status stays EFI_SUCCESS.
  if (config != nullptr && config[0] != 0) {
    if (gHiiConfigRouting == nullptr) {
      status = EFI_NOT_READY;
    } else {
      DriverCallScope call;
      EFI_STRING progress = nullptr;
      status = gHiiConfigRouting->RouteConfig(gHiiConfigRouting, config, &progress);
    }
  }
  FreeAndClear(&config);
  return status;
}

// The driver is reached from the HII handle through its package list's driver handle to the config
// access protocol there. A failure on that path is returned before any callback is made.
EFI_STATUS SendQuestionCallback(EFI_HII_HANDLE HiiHandle, UINT16 QuestionId, UINT64 Value) {
  if (gHiiDatabase == nullptr || gEngineBS == nullptr) return EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  EFI_STATUS status = gHiiDatabase->GetPackageListHandle(gHiiDatabase, HiiHandle, &driver);
  if (EFI_ERROR(status)) return status;
  VOID *iface = nullptr;
  status = gEngineBS->HandleProtocol(driver, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &iface);
  if (EFI_ERROR(status)) return status;
  if (iface == nullptr) return EFI_NOT_FOUND;
  auto *access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(iface);
  EFI_IFR_TYPE_VALUE value = {};
  // The value travels as 64 bits whatever the width of the question, matching the type passed to
  // the callback.
  value.u64 = Value;
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  {
    // The braces end this scope before ApplyHiiChanges, which therefore runs with the flag back at
    // its earlier value.
    DriverCallScope call;
    // The driver's answer to CHANGED decides nothing: what it changed is
    // applied below.
    (VOID)access->Callback(access, EFI_BROWSER_ACTION_CHANGED, QuestionId, EFI_IFR_TYPE_NUM_SIZE_64, &value, &request);
  }
  return ApplyHiiChanges();
}
