#include "engine/forms/form_parser.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/config_strings.h"
#include "engine/forms/control_values.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_model.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "engine/forms/varstores.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/protocols/simple_text_out.h"

FORM_TREE_ENTRY *FormTree = nullptr;
UINT16 FormTreeCount = 0;
EFI_GUID RefreshGroupSlot = {};

namespace {

constexpr UINTN FORM_TREE_SPARE = 20;
constexpr UINTN FORM_ID_LIST_FIRST = 100;
constexpr UINTN FORM_ID_LIST_GROWTH = 50;
constexpr UINTN DEFAULT_BUFFER_FIRST = 8;
constexpr UINTN MAX_TRACKED_DEPTH = 256;
constexpr UINT16 DEFAULT_ID_MANUFACTURING = 0x0020;
constexpr UINT8 SUPPRESS_VALUE_REFRESH_ACTION = 11;


// State of one parse of a form set.
struct PARSE_STATE {
  const UINT8 *FormSetCondition;  // condition around whole forms, null when none
  UINT16 FormTreeCapacity;
};
PARSE_STATE Parse = {};

BOOLEAN IsConditionOpcode(UINT8 op) {
  return op == EFI_IFR_SUPPRESS_IF_OP || op == EFI_IFR_GRAY_OUT_IF_OP || op == EFI_IFR_DISABLE_IF_OP;
}


// Control type of an opcode at form level; FALSE for opcodes that make no control.
BOOLEAN ControlTypeOf(UINT8 op, UINT16 *type) {
  switch (op) {
    case EFI_IFR_SUBTITLE_OP: *type = CONTROL_TYPE_SUBTITLE; return TRUE;
    case EFI_IFR_TEXT_OP: *type = CONTROL_TYPE_TEXT; return TRUE;
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP: *type = CONTROL_TYPE_ONE_OF; return TRUE;
    case EFI_IFR_NUMERIC_OP: *type = CONTROL_TYPE_NUMERIC; return TRUE;
    case EFI_IFR_PASSWORD_OP: *type = CONTROL_TYPE_PASSWORD; return TRUE;
    case EFI_IFR_ACTION_OP: *type = CONTROL_TYPE_ACTION; return TRUE;
    case EFI_IFR_RESET_BUTTON_OP: *type = CONTROL_TYPE_RESET_BUTTON; return TRUE;
    case EFI_IFR_REF_OP: *type = CONTROL_TYPE_REF; return TRUE;
    case EFI_IFR_NO_SUBMIT_IF_OP: *type = CONTROL_TYPE_NO_SUBMIT_IF; return TRUE;
    case EFI_IFR_INCONSISTENT_IF_OP: *type = CONTROL_TYPE_INCONSISTENT_IF; return TRUE;
    case EFI_IFR_RULE_OP: *type = CONTROL_TYPE_RULE; return TRUE;
    case EFI_IFR_DATE_OP: *type = CONTROL_TYPE_DATE; return TRUE;
    case EFI_IFR_TIME_OP: *type = CONTROL_TYPE_TIME; return TRUE;
    case EFI_IFR_STRING_OP: *type = CONTROL_TYPE_STRING; return TRUE;
    case EFI_IFR_ORDERED_LIST_OP: *type = CONTROL_TYPE_ORDERED_LIST; return TRUE;
    case EFI_IFR_LOCKED_OP:
    case EFI_IFR_MODAL_TAG_OP: *type = CONTROL_TYPE_NONE; return TRUE;
    default: return FALSE;
  }
}

// The end of the scope that Op opens (the byte after its END), or End when
// the scope does not close before End. An opcode without a scope ends itself.
const UINT8 *ScopeEnd(const UINT8 *op, const UINT8 *end) {
  if (!IfrOpcodeFits(op, end)) return end;
  if (!IfrOpHasScope(op)) return op + IfrOpLength(op);
  UINTN depth = 0;
  for (const UINT8 *p = op; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0 || --depth == 0) return p + IfrOpLength(p);
    } else if (IfrOpHasScope(p)) {
      ++depth;
    }
  }
  return end;
}

// Calls Visit(p) for each opcode inside Op's scope (Op and its END excluded).
template <typename Visit>
VOID ForEachInScope(const UINT8 *op, const UINT8 *end, Visit visit) {
  if (!IfrOpcodeFits(op, end) || !IfrOpHasScope(op)) return;
  UINTN depth = 1;
  for (const UINT8 *p = IfrNextOpcode(op, end); p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (--depth == 0) return;
      continue;
    }
    if (!visit(p)) return;
    if (IfrOpHasScope(p)) ++depth;
  }
}

// A growing zeroed byte buffer of the question's defaults.
BOOLEAN EnsureBuffer(UINT8 **buffer, UINTN *capacity, UINTN size) {
  if (*buffer != nullptr && size <= *capacity) return TRUE;
  UINTN want = size < DEFAULT_BUFFER_FIRST ? DEFAULT_BUFFER_FIRST : size;
  if (*buffer != nullptr && want <= *capacity) return TRUE;
  UINT8 *grown = static_cast<UINT8 *>(AllocZeroPool(want));
  if (grown == nullptr) return FALSE;
  CopyBytes(grown, *buffer, *buffer != nullptr ? *capacity : 0);
  FreeAndClear(buffer);
  *buffer = grown;
  *capacity = want;
  return TRUE;
}

VOID FreeDefaults(DEFAULT_ENTRY **list) {
  while (*list != nullptr) {
    DEFAULT_ENTRY *next = (*list)->Next;
    FreeAndClear(list);
    *list = next;
  }
}

BOOLEAN FormSetHasClass(const UINT8 *formSet, const EFI_GUID &classGuid) {
  const UINT8 count = IfrU8(formSet, offsetof(EFI_IFR_FORM_SET, Flags)) & EFI_IFR_FORM_SET_CLASS_GUID_COUNT;
  for (UINT8 i = 0; i < count; ++i) {
    EFI_GUID g;
    if (IfrGuid(formSet, sizeof(EFI_IFR_FORM_SET) + sizeof(EFI_GUID) * i, &g) && SameGuid(g, classGuid)) return TRUE;
  }
  return FALSE;
}

BOOLEAN IsStaticFormSet(const EFI_GUID &guid) {
  for (UINTN i = 0; i < StaticPageFormSetGuidCount; ++i)
    if (SameGuid(StaticPageFormSetGuids[i], guid)) return TRUE;
  return FALSE;
}

struct PASS {
  EFI_HII_HANDLE HiiHandle;
  BOOLEAN Nested;
  BOOLEAN Locked;        // a LOCKED at form level earlier in this pass
  UINT16 PositionKey;
  const UINT8 *ChainStart;
  UINTN ChainCount;
  BOOLEAN Failed;        // a control record could not be allocated
};

// Builds and appends the record of one control.
VOID RecordControl(PASS *pass, const UINT8 *op, const UINT8 *end, UINT16 type, UINT8 **pageBuffer, UINTN *pageCapacity, UINTN *pageUsed,
                   BOOLEAN *extraInconsistent, BOOLEAN *extraNoSubmit) {
  PAGE_RECORD *page = reinterpret_cast<PAGE_RECORD *>(*pageBuffer);
  const UINT8 code = op[0];
  const BOOLEAN check = code == EFI_IFR_INCONSISTENT_IF_OP || code == EFI_IFR_NO_SUBMIT_IF_OP;
  UINT32 flags = CONTROL_FLAG_PARSED;
  UINT16 dataSize = 0;
  UINT8 *mfg = nullptr;
  UINT8 *std = nullptr;
  DEFAULT_ENTRY *defaults = nullptr;
  UINT8 defaultCount = 0;
  const UINT8 *conditionStart = pass->ChainCount != 0 ? pass->ChainStart : nullptr;
  const UINT8 *condition = conditionStart;

  CONTROL_RECORD head = {};
  head.HiiHandle = reinterpret_cast<UINTN>(pass->HiiHandle);
  head.Type = type;
  head.PageIndex = page->PageIndex;
  head.TargetPageIndex = CONTROL_NO_TARGET_PAGE;
  head.PositionKey = pass->PositionKey;
  if (IsIfrQuestionOpcode(code)) head.QuestionId = IfrU16(op, offsetof(IFR_QUESTION_OPCODE, Question.QuestionId));
  if (code == EFI_IFR_RULE_OP) head.QuestionId = IfrU8(op, offsetof(EFI_IFR_RULE, RuleId));
  if (code == EFI_IFR_SUBTITLE_OP || code == EFI_IFR_TEXT_OP || IsIfrQuestionOpcode(code))
    head.PromptToken = IfrU16(op, offsetof(IFR_STATEMENT_OPCODE, Statement.Prompt));
  head.HelpToken = GetIfrHelp(op);
  if (code == EFI_IFR_RULE_OP) {
    // A rule's condition is its own expression.
    condition = IfrNextOpcode(op, end);
  } else if (check) {
    if (condition == nullptr) condition = op;
  }
  ForEachInScope(op, end, [&](const UINT8 *p) {
    if (p[0] != EFI_IFR_VARSTORE_DEVICE_OP) return TRUE;
    head.DevicePathToken = IfrU16(p, offsetof(EFI_IFR_VARSTORE_DEVICE, DevicePath));
    return FALSE;
  });

  if (code == EFI_IFR_REF_OP) {
    // REF, REF2 and longer hold a form id; REF2 and longer a question id.
    if (IfrReadableLength(op) >= sizeof(EFI_IFR_REF)) head.TargetPageIndex = GetFormPageIndex(IfrU16(op, offsetof(EFI_IFR_REF, FormId)));
    else head.TargetPageIndex = 0;
    if (IfrReadableLength(op) > 16) head.RefQuestionId = IfrU16(op, offsetof(EFI_IFR_REF2, QuestionId));
  }
  if (!check) {
    UINT8 extra = 0;
    defaultCount = ReadQuestionDetails(pass->HiiHandle, op, end, &dataSize, &mfg, &std, &defaults, &flags, conditionStart,
                                       &head.VariableIndex, pass->Nested ? nullptr : &extra);
    *extraInconsistent = (extra & EXTRA_PASS_INCONSISTENT) != 0;
    *extraNoSubmit = (extra & EXTRA_PASS_NO_SUBMIT) != 0;
  }
  if (pass->Locked) flags |= CONTROL_FLAG_READ_ONLY;
  if ((page->Flags & PAGE_FLAG_FORM_MAP) != 0 && code != EFI_IFR_SUBTITLE_OP && !check) {
    ForEachInScope(op, end, [&](const UINT8 *p) {
      if (p[0] == EFI_IFR_MAP_OP || p[0] == EFI_IFR_READ_OP || p[0] == EFI_IFR_WRITE_OP) {
        flags |= CONTROL_FLAG_FORM_MAP_CONDITIONS;
        return FALSE;
      }
      return TRUE;
    });
  }
  head.Flags = flags;
  head.DataSize = dataSize;
  head.DataSizeCopy = dataSize;
  head.ExtraDefaultCount = defaultCount;
  head.Opcode = check ? 0 : reinterpret_cast<UINTN>(op);
  head.Condition = reinterpret_cast<UINTN>(condition);

  const UINTN size = ControlRecordSize(dataSize, defaultCount);
  CONTROL_RECORD *record = static_cast<CONTROL_RECORD *>(AllocZeroPool(size));
  if (record == nullptr) {
    pass->Failed = TRUE;
  } else {
    *record = head;
    if (dataSize != 0) {
      CopyBytes(ControlMfgDefault(record), mfg, dataSize);
      CopyBytes(ControlStdDefault(record), std, dataSize);
    }
    UINTN i = 0;
    for (const DEFAULT_ENTRY *d = defaults; d != nullptr && i < defaultCount; d = d->Next, ++i) {
      UINT8 *slot = ControlExtraDefault(record, i);
      CopyBytes(slot, &d->DefaultId, 2);
      CopyBytes(slot + 2, d->Value, d->Size < dataSize ? d->Size : dataSize);
    }
  }
  FreeAndClear(&mfg);
  FreeAndClear(&std);
  FreeDefaults(&defaults);
  if (record == nullptr) return;
  // Without its event the control is shown, only not refreshed.
  if ((record->Flags & CONTROL_FLAG_REFRESH_GROUP) != 0) TraceFailure("A refresh event", CreateRefreshEvent(record));
  if (code == EFI_IFR_CHECKBOX_OP) record->Type = GetCheckboxControlType(record);
  UINT32 offset = 0;
  if (EFI_ERROR(AppendControlRecord(record, size, &offset)) ||
      EFI_ERROR(AppendToPageBuffer(pageBuffer, pageCapacity, pageUsed, &offset, sizeof(offset))))
    pass->Failed = TRUE;
  FreeAndClear(&record);
}

UINTN ParseControls(PASS *pass, const UINT8 *start, UINTN length, UINT8 **pageBuffer, UINTN *pageCapacity, UINTN *pageUsed) {
  const UINT8 *end = start + length;
  BOOLEAN isCondition[MAX_TRACKED_DEPTH] = {};
  UINTN depth = 0;
  for (const UINT8 *p = start; p != nullptr && IfrOpcodeFits(p, end);) {
    const UINT8 code = p[0];
    if (code == EFI_IFR_END_OP) {
      if (depth == 0) return static_cast<UINTN>(p + IfrOpLength(p) - start);  // the END of the form
      --depth;
      if (depth < MAX_TRACKED_DEPTH && isCondition[depth] && pass->ChainCount != 0) --pass->ChainCount;
      p = IfrNextOpcode(p, end);
      continue;
    }
    if (IsConditionOpcode(code)) {
      if (pass->ChainCount == 0) pass->ChainStart = (!pass->Nested && Parse.FormSetCondition != nullptr) ? Parse.FormSetCondition : p;
      ++pass->ChainCount;
      if (IfrOpHasScope(p)) {
        if (depth < MAX_TRACKED_DEPTH) isCondition[depth] = TRUE;
        ++depth;
      }
      p = IfrNextOpcode(p, end);
      continue;
    }
    // A store that cannot be registered leaves its questions without
    // storage; the parse goes on.
    if (code == EFI_IFR_VARSTORE_OP || code == EFI_IFR_VARSTORE_NAME_VALUE_OP || code == EFI_IFR_VARSTORE_EFI_OP) {
      TraceFailure("A variable store", RegisterVarStore(p, pass->HiiHandle));
    }
    UINT16 type = 0;
    if (!ControlTypeOf(code, &type)) {
      if (IfrOpHasScope(p)) {
        if (depth < MAX_TRACKED_DEPTH) isCondition[depth] = FALSE;
        ++depth;
      }
      p = IfrNextOpcode(p, end);
      continue;
    }
    if (code == EFI_IFR_MODAL_TAG_OP) reinterpret_cast<PAGE_RECORD *>(*pageBuffer)->Flags |= PAGE_FLAG_MODAL;
    BOOLEAN extraInconsistent = FALSE;
    BOOLEAN extraNoSubmit = FALSE;
    RecordControl(pass, p, end, type, pageBuffer, pageCapacity, pageUsed, &extraInconsistent, &extraNoSubmit);
    if (pass->Failed) return length;
    if (code == EFI_IFR_LOCKED_OP) pass->Locked = TRUE;

    const UINT8 *scopeEnd = ScopeEnd(p, end);
    const BOOLEAN subtitleWithStatements =
        code == EFI_IFR_SUBTITLE_OP && IfrOpHasScope(p) && !(IfrNextOpcode(p, end) != nullptr && IfrNextOpcode(p, end)[0] == EFI_IFR_END_OP);
    if (subtitleWithStatements) {
      // Statements inside a SUBTITLE are controls of their own.
      if (depth < MAX_TRACKED_DEPTH) isCondition[depth] = FALSE;
      ++depth;
      p = IfrNextOpcode(p, end);
      continue;
    }
    const UINT8 *scopeStart = IfrNextOpcode(p, end);
    if (IfrOpHasScope(p)) {
      // Step over the scope, counting its opcodes into the position key.
      for (const UINT8 *q = scopeStart; q != nullptr && q < scopeEnd && IfrOpcodeFits(q, end); q = IfrNextOpcode(q, end)) ++pass->PositionKey;
    }
    if (scopeStart != nullptr && scopeStart < scopeEnd) {
      const UINTN scopeLength = static_cast<UINTN>(scopeEnd - scopeStart);
      for (int extra = (extraInconsistent ? 1 : 0) + (extraNoSubmit ? 1 : 0); extra > 0; --extra) {
        PASS nested = {pass->HiiHandle, TRUE, pass->Locked, pass->PositionKey, nullptr, 0, FALSE};
        ParseControls(&nested, scopeStart, scopeLength, pageBuffer, pageCapacity, pageUsed);
        if (nested.Failed) {
          pass->Failed = TRUE;
          return length;
        }
      }
    }
    if (scopeEnd >= end) return length;
    p = scopeEnd;
  }
  return length;
}

}  // namespace

UINTN ReadIfrTypedValue(UINT8 Type, const UINT8 *Value, UINTN Available, UINTN GivenSize, UINT8 *Buffer, UINTN Capacity,
                        const UINT8 *Opcode) {
  UINTN size = IfrTypedValueWidth(Type);
  const UINT8 *from = Value;
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
    case EFI_IFR_TYPE_BOOLEAN:
    case EFI_IFR_TYPE_NUM_SIZE_16:
    case EFI_IFR_TYPE_STRING:
    case EFI_IFR_TYPE_NUM_SIZE_32:
    case EFI_IFR_TYPE_NUM_SIZE_64:
    case EFI_IFR_TYPE_TIME:
    case EFI_IFR_TYPE_DATE: break;
    case EFI_IFR_TYPE_BUFFER:
    case EFI_IFR_TYPE_REF: size = GivenSize; break;
    case EFI_IFR_TYPE_OTHER: {
      // A VALUE whose first inner opcode is a constant.
      size = 0;
      if (Opcode == nullptr || !IfrOpHasScope(Opcode)) break;
      const UINT8 *end = IfrWalkEnd(Opcode);
      const UINT8 *valueOp = IfrNextOpcode(Opcode, end);
      if (valueOp == nullptr || valueOp[0] != EFI_IFR_VALUE_OP) break;
      const UINT8 *constant = IfrNextOpcode(valueOp, end);
      if (!IfrOpcodeFits(constant, end) || constant[0] < EFI_IFR_UINT8_OP || constant[0] > EFI_IFR_UINT64_OP) break;
      const UINTN width = static_cast<UINTN>(1) << (constant[0] - EFI_IFR_UINT8_OP);
      if (2 + width > IfrReadableLength(constant)) break;
      size = width;
      from = constant + 2;
      Available = width;
      break;
    }
    default:
      if (Buffer != nullptr && Capacity != 0) Buffer[0] = 0;
      return 0;
  }
  if (size > Available || from == nullptr) return 0;
  if (Buffer != nullptr && size <= Capacity) CopyBytes(Buffer, from, size);
  return size;
}

UINT8 ReadQuestionDetails(EFI_HII_HANDLE HiiHandle, const UINT8 *Question, const UINT8 *End, UINT16 *DataSize, UINT8 **Mfg, UINT8 **Std,
                          DEFAULT_ENTRY **Defaults, UINT32 *Flags, const UINT8 *ConditionStart, UINT32 *VariableIndex,
                          UINT8 *ExtraPasses) {
  UINTN mfgCapacity = 0;
  UINTN stdCapacity = 0;
  *DataSize = 0;
  if (!EnsureBuffer(Mfg, &mfgCapacity, DEFAULT_BUFFER_FIRST) || !EnsureBuffer(Std, &stdCapacity, DEFAULT_BUFFER_FIRST)) return 0;
  UINT8 questionFlags = 0;
  UINT16 variable = 0;
  BOOLEAN haveVariable = FALSE;
  UINT16 varStoreInfo = 0;
  UINT16 width = 0;
  UINT8 count = 0;
  DEFAULT_ENTRY **tail = Defaults;
  UINTN size = 0;
  auto setDefault = [&](BOOLEAN manufacturing, UINT8 type, const UINT8 *value, UINTN available, UINTN given, const UINT8 *op) {
    UINT8 **buffer = manufacturing ? Mfg : Std;
    UINTN *capacity = manufacturing ? &mfgCapacity : &stdCapacity;
    const UINTN n = ReadIfrTypedValue(type, value, available, given, nullptr, 0, op);
    if (!EnsureBuffer(buffer, capacity, n)) return;
    ReadIfrTypedValue(type, value, available, given, *buffer, *capacity, op);
    size = n;
  };

  const UINT8 code = Question[0];
  switch (code) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_ORDERED_LIST_OP:
    case EFI_IFR_ACTION_OP:
      variable = FindQuestionVariable(IfrU16(Question, offsetof(IFR_QUESTION_OPCODE, Question.VarStoreId)), HiiHandle, Question);
      haveVariable = TRUE;
      questionFlags = IfrU8(Question, offsetof(IFR_QUESTION_OPCODE, Question.Flags));
      varStoreInfo = IfrU16(Question, offsetof(IFR_QUESTION_OPCODE, Question.VarStoreInfo.VarOffset));
      break;
    case EFI_IFR_REF_OP: questionFlags = IfrU8(Question, offsetof(IFR_QUESTION_OPCODE, Question.Flags)); break;
    default: break;
  }
  switch (code) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP: width = GetIfrStorageWidth(Question); break;
    case EFI_IFR_CHECKBOX_OP: {
      width = 1;
      const UINT8 cf = IfrU8(Question, offsetof(EFI_IFR_CHECKBOX, Flags));
      (*Std)[0] = cf & EFI_IFR_CHECKBOX_DEFAULT;
      (*Mfg)[0] = (cf & EFI_IFR_CHECKBOX_DEFAULT_MFG) != 0 ? 1 : 0;
      if ((cf & (EFI_IFR_CHECKBOX_DEFAULT | EFI_IFR_CHECKBOX_DEFAULT_MFG)) != 0) size = 1;
      break;
    }
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
      if ((IfrU8(Question, offsetof(EFI_IFR_DATE, Flags)) & 0x30) == QF_DATE_STORAGE_TIME)
        *Flags = (*Flags & ~CONTROL_FLAG_REFRESH_MASK) | (5u << 8);
      break;
    case EFI_IFR_ORDERED_LIST_OP: width = IfrU8(Question, offsetof(EFI_IFR_ORDERED_LIST, MaxContainers)); break;
    case EFI_IFR_ACTION_OP:
      if (ConditionStart != nullptr && GetSuppressIfValue(ConditionStart, Question) == SUPPRESS_VALUE_REFRESH_ACTION)
        *Flags = (*Flags & ~CONTROL_FLAG_REFRESH_MASK) | (1u << 8);
      break;
    case EFI_IFR_LOCKED_OP: questionFlags |= EFI_IFR_FLAG_READ_ONLY; break;
    default: break;
  }

  ForEachInScope(Question, End, [&](const UINT8 *p) {
    const UINTN length = IfrReadableLength(p);
    switch (p[0]) {
      case EFI_IFR_LOCKED_OP: questionFlags |= EFI_IFR_FLAG_READ_ONLY; break;
      case EFI_IFR_REFRESH_OP: {
        const UINT8 interval = IfrU8(p, offsetof(EFI_IFR_REFRESH, RefreshInterval));
        const UINT32 refresh = interval >= 52 ? 255u : interval * 5u;
        *Flags = (*Flags & ~CONTROL_FLAG_REFRESH_MASK) | (refresh << 8);
        break;
      }
      case EFI_IFR_REFRESH_ID_OP:
        if (IfrGuid(p, offsetof(EFI_IFR_REFRESH_ID, RefreshEventGroupId), &RefreshGroupSlot)) *Flags |= CONTROL_FLAG_REFRESH_GROUP;
        break;
      case EFI_IFR_ONE_OF_OPTION_OP: {
        const UINT8 of = IfrU8(p, offsetof(EFI_IFR_ONE_OF_OPTION, Flags));
        constexpr UINTN VALUE = offsetof(EFI_IFR_ONE_OF_OPTION, Value);
        if (length < VALUE) break;
        const UINT8 type = IfrU8(p, offsetof(EFI_IFR_ONE_OF_OPTION, Type));
        if ((of & EFI_IFR_OPTION_DEFAULT) != 0) setDefault(FALSE, type, p + VALUE, length - VALUE, 0, p);
        if ((of & EFI_IFR_OPTION_DEFAULT_MFG) != 0) setDefault(TRUE, type, p + VALUE, length - VALUE, 0, p);
        break;
      }
      case EFI_IFR_DEFAULT_OP: {
        constexpr UINTN VALUE = offsetof(EFI_IFR_DEFAULT, Value);
        if (length < VALUE) break;
        const UINT16 id = IfrU16(p, offsetof(EFI_IFR_DEFAULT, DefaultId));
        const UINT8 type = IfrU8(p, offsetof(EFI_IFR_DEFAULT, Type));
        UINTN given = 0;
        if (type == EFI_IFR_TYPE_BUFFER) given = length - VALUE;
        if (type == EFI_IFR_TYPE_REF) given = sizeof(EFI_HII_REF);
        if (IfrOpHasScope(p) && type > EFI_IFR_TYPE_BUFFER) {
          *Flags |= CONTROL_FLAG_DEFAULT_BY_EXPRESSION;
        } else if (id == EFI_HII_DEFAULT_CLASS_STANDARD || id == DEFAULT_ID_MANUFACTURING) {
          setDefault(id == DEFAULT_ID_MANUFACTURING, type, p + VALUE, length - VALUE, given, p);
          const UINTN read = ReadIfrTypedValue(type, p + VALUE, length - VALUE, given, nullptr, 0, p);
          if (read == 0 && type == EFI_IFR_TYPE_OTHER) {
            *Flags |= CONTROL_FLAG_DEFAULT_BY_EXPRESSION;
          } else if (width != 0) {
            size = width;
          }
        }
        if (count == 0xFF) break;
        DEFAULT_ENTRY *entry = static_cast<DEFAULT_ENTRY *>(AllocZeroPool(sizeof(DEFAULT_ENTRY)));
        if (entry == nullptr) break;
        entry->DefaultId = id;
        entry->Size = static_cast<UINT16>(ReadIfrTypedValue(type, p + VALUE, length - VALUE, given, entry->Value, sizeof(entry->Value), p));
        *tail = entry;
        tail = &entry->Next;
        ++count;
        break;
      }
      case EFI_IFR_INCONSISTENT_IF_OP:
        if (ExtraPasses != nullptr) *ExtraPasses |= EXTRA_PASS_INCONSISTENT;
        break;
      case EFI_IFR_NO_SUBMIT_IF_OP:
        if (ExtraPasses != nullptr) *ExtraPasses |= EXTRA_PASS_NO_SUBMIT;
        break;
      default: break;
    }
    return TRUE;
  });

  // A DEFAULT by expression still stores a value of the question's width.
  if (size == 0 && (*Flags & CONTROL_FLAG_DEFAULT_BY_EXPRESSION) != 0) size = width;
  if (size != 0 && width != 0) size = width;
  if (size > 0xFFFF) size = 0xFFFF;
  if (!EnsureBuffer(Mfg, &mfgCapacity, size) || !EnsureBuffer(Std, &stdCapacity, size)) size = 0;
  *DataSize = static_cast<UINT16>(size);
  *Flags &= ~(CONTROL_FLAG_RESET_REQUIRED | CONTROL_FLAG_READ_ONLY | CONTROL_FLAG_CALLBACK);
  if ((questionFlags & EFI_IFR_FLAG_READ_ONLY) != 0) *Flags |= CONTROL_FLAG_READ_ONLY;
  if ((questionFlags & EFI_IFR_FLAG_CALLBACK) != 0) *Flags |= CONTROL_FLAG_CALLBACK;
  if ((questionFlags & EFI_IFR_FLAG_RESET_REQUIRED) != 0) *Flags |= CONTROL_FLAG_RESET_REQUIRED;
  if (VariableIndex != nullptr) *VariableIndex = variable;
  if (haveVariable) {
    VARIABLE_RECORD *v = BuilderVariable(variable);
    if (v != nullptr && v->Flags != 0) {
      v->VarStoreInfo = varStoreInfo;
      if (v->Name[0] == 0) {
        CHAR16 *name = GetHiiString(HiiHandle, varStoreInfo, nullptr);
        if (name != nullptr && name[0] != 0) SetVariableName(v, name);
        FreeAndClear(&name);
      }
    }
  }
  return count;
}

UINTN ParseFormControls(EFI_HII_HANDLE HiiHandle, const UINT8 *Opcodes, UINTN Length, UINT8 **PageBuffer, UINTN *PageCapacity,
                        UINTN *PageUsed, BOOLEAN *OutOfMemory) {
  if (OutOfMemory != nullptr) *OutOfMemory = FALSE;
  if (Opcodes == nullptr || PageBuffer == nullptr || *PageBuffer == nullptr) return Length;
  PASS pass = {HiiHandle, FALSE, FALSE, 0, nullptr, 0, FALSE};
  const UINTN consumed = ParseControls(&pass, Opcodes, Length, PageBuffer, PageCapacity, PageUsed);
  if (OutOfMemory != nullptr) *OutOfMemory = pass.Failed;
  return consumed;
}

VOID ReleaseFormTree() {
  FreeAndClear(&FormTree);
  FormTreeCount = 0;
  Parse.FormTreeCapacity = 0;
}

UINT16 GetFormPageIndex(UINT16 FormId) {
  for (UINT16 i = 0; i < FormTreeCount; ++i)
    if (FormTree[i].FormId == FormId) return FormTree[i].PageIndex;
  return 0;
}

namespace {

FORM_TREE_ENTRY *FindTreeEntry(UINT16 formId) {
  for (UINT16 i = 0; i < FormTreeCount; ++i)
    if (FormTree[i].FormId == formId) return &FormTree[i];
  return nullptr;
}

FORM_TREE_ENTRY *FindTreeEntryByPage(UINT16 pageIndex) {
  for (UINT16 i = 0; i < FormTreeCount; ++i)
    if (FormTree[i].PageIndex == pageIndex) return &FormTree[i];
  return nullptr;
}

BOOLEAN AddTreeEntry(UINT16 formId, UINT16 parent, UINT16 pageIndex) {
  if (FormTreeCount >= Parse.FormTreeCapacity) return FALSE;
  FormTree[FormTreeCount++] = {formId, parent, pageIndex};
  return TRUE;
}

// The form id a REF names, FALSE for a REF too short to name one.
BOOLEAN RefFormId(const UINT8 *op, UINT16 *formId) {
  if (IfrReadableLength(op) < sizeof(EFI_IFR_REF)) return FALSE;
  *formId = IfrU16(op, offsetof(EFI_IFR_REF, FormId));
  return TRUE;
}

}  // namespace

EFI_STATUS BuildFormTree(const UINT8 *FormSet, const UINT8 *End, UINT16 FirstPageIndex) {
  ReleaseFormTree();
  // First pass: the distinct form ids that forms and references name.
  UINTN idCapacity = FORM_ID_LIST_FIRST;
  UINTN idCount = 0;
  UINT16 *ids = static_cast<UINT16 *>(AllocZeroPool(idCapacity * sizeof(UINT16)));
  if (ids == nullptr) return EFI_OUT_OF_RESOURCES;
  BOOLEAN failed = FALSE;
  ForEachInScope(FormSet, End, [&](const UINT8 *p) {
    UINT16 id = 0;
    if (p[0] == EFI_IFR_FORM_OP || p[0] == EFI_IFR_FORM_MAP_OP) {
      if (IfrReadableLength(p) < sizeof(EFI_IFR_FORM_MAP)) return TRUE;
      id = IfrU16(p, offsetof(EFI_IFR_FORM_MAP, FormId));
    } else if (p[0] != EFI_IFR_REF_OP || !RefFormId(p, &id)) {
      return TRUE;
    }
    for (UINTN i = 0; i < idCount; ++i)
      if (ids[i] == id) return TRUE;
    if (idCount == idCapacity) {
      UINT16 *grown = static_cast<UINT16 *>(AllocZeroPool((idCapacity + FORM_ID_LIST_GROWTH) * sizeof(UINT16)));
      if (grown == nullptr) {
        failed = TRUE;
        return FALSE;
      }
      CopyBytes(grown, ids, idCount * sizeof(UINT16));
      FreeAndClear(&ids);
      ids = grown;
      idCapacity += FORM_ID_LIST_GROWTH;
    }
    ids[idCount++] = id;
    return TRUE;
  });
  FreeAndClear(&ids);
  if (failed || idCount + FORM_TREE_SPARE > 0xFFFF) return EFI_OUT_OF_RESOURCES;
  Parse.FormTreeCapacity = static_cast<UINT16>(idCount + FORM_TREE_SPARE);
  FormTree = static_cast<FORM_TREE_ENTRY *>(AllocZeroPool(Parse.FormTreeCapacity * sizeof(FORM_TREE_ENTRY)));
  if (FormTree == nullptr) {
    Parse.FormTreeCapacity = 0;
    return EFI_OUT_OF_RESOURCES;
  }

  // Second pass: page indices in form order and parents from references.
  UINT16 k = FirstPageIndex;
  BOOLEAN haveFirst = FALSE;
  UINT16 firstForm = 0;
  ForEachInScope(FormSet, End, [&](const UINT8 *p) {
    if (p[0] == EFI_IFR_FORM_OP || p[0] == EFI_IFR_FORM_MAP_OP) {
      if (IfrReadableLength(p) < sizeof(EFI_IFR_FORM_MAP)) return TRUE;
      const UINT16 id = IfrU16(p, offsetof(EFI_IFR_FORM_MAP, FormId));
      FORM_TREE_ENTRY *entry = FindTreeEntry(id);
      if (entry != nullptr) {
        entry->PageIndex = k;
      } else {
        UINT16 parent = 0;
        if (haveFirst) {
          const FORM_TREE_ENTRY *first = FindTreeEntry(firstForm);
          parent = first != nullptr ? first->PageIndex : 0;
        }
        AddTreeEntry(id, parent, k);
      }
      if (!haveFirst) {
        haveFirst = TRUE;
        firstForm = id;
      }
      ++k;
    } else if (p[0] == EFI_IFR_REF_OP) {
      UINT16 target = 0;
      if (!RefFormId(p, &target)) return TRUE;
      if (target == 0) target = k;
      const UINT16 current = static_cast<UINT16>(k - 1);
      FORM_TREE_ENTRY *entry = FindTreeEntry(target);
      if (entry != nullptr) {
        if (!(haveFirst && target == firstForm) && entry->PageIndex != current) entry->ParentPageIndex = current;
      } else {
        AddTreeEntry(target, current, 0);
      }
    }
    return TRUE;
  });

  // Cycle breaking: a chain of parents that comes back to itself is hung
  // under the root (the first form's page).
  const FORM_TREE_ENTRY *first = haveFirst ? FindTreeEntry(firstForm) : nullptr;
  const UINT16 root = first != nullptr ? first->PageIndex : 0;
  for (UINT16 i = 0; i < FormTreeCount; ++i) {
    FORM_TREE_ENTRY *start = &FormTree[i];
    if (start->ParentPageIndex == 0 || start->PageIndex == 0) continue;
    UINT16 page = start->ParentPageIndex;
    for (UINT16 steps = 0; steps <= FormTreeCount; ++steps) {
      if (page == root || page == 0) break;
      if (page == start->PageIndex) {
        start->ParentPageIndex = root;
        break;
      }
      const FORM_TREE_ENTRY *next = FindTreeEntryByPage(page);
      if (next == nullptr) break;
      page = next->ParentPageIndex;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS ShowUnrecoverableError(const CHAR16 *Message) {
  // The message goes to the console; parsing goes on.
  if (gEngineST == nullptr || gEngineST->ConOut == nullptr || Message == nullptr) return EFI_NOT_READY;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  // Every line is written; the first refusal is the answer.
  EFI_STATUS status = out->OutputString(out, const_cast<CHAR16 *>(u" Unrecoverable Error\r\n"));
  const EFI_STATUS message = out->OutputString(out, const_cast<CHAR16 *>(Message));
  if (!EFI_ERROR(status)) status = message;
  const EFI_STATUS end = out->OutputString(out, const_cast<CHAR16 *>(u"\r\n"));
  return EFI_ERROR(status) ? status : end;
}

EFI_STATUS CreateRefreshEvent(const CONTROL_RECORD *Control) {
  if (gEngineBS == nullptr || Control == nullptr) return EFI_UNSUPPORTED;
  CONTROL_RECORD *context = static_cast<CONTROL_RECORD *>(AllocPool(sizeof(CONTROL_RECORD)));
  if (context == nullptr) return EFI_OUT_OF_RESOURCES;
  *context = *Control;
  REFRESH_EVENT *grown = static_cast<REFRESH_EVENT *>(AllocZeroPool((RefreshEventCount + 1) * sizeof(REFRESH_EVENT)));
  if (grown == nullptr) {
    FreeAndClear(&context);
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_EVENT event = nullptr;
  EFI_STATUS status = gEngineBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnRefreshEvent, context, &RefreshGroupSlot, &event);
  if (EFI_ERROR(status) || event == nullptr) {
    FreeAndClear(&grown);
    FreeAndClear(&context);
    return EFI_UNSUPPORTED;
  }
  CopyBytes(grown, RefreshEventList, RefreshEventCount * sizeof(REFRESH_EVENT));
  FreeAndClear(&RefreshEventList);
  RefreshEventList = grown;
  RefreshEventList[RefreshEventCount++] = {event, context};
  return EFI_SUCCESS;
}

VOID EFIAPI OnRefreshEvent(EFI_EVENT Event, VOID *Context) {
  (VOID)Event;
  CONTROL_RECORD *control = static_cast<CONTROL_RECORD *>(Context);
  if (control == nullptr) return;
  // A store that cannot be read leaves the value as it is shown; a control
  // without a value of its own (EFI_UNSUPPORTED) has nothing to reload.
  const EFI_STATUS reloaded = ReloadControlFromStore(control);
  if (reloaded != EFI_UNSUPPORTED) TraceFailure("Refreshing a control", reloaded);
  if ((control->Flags & CONTROL_FLAG_CALLBACK) != 0) {
    SaveControlOldValue(control);
    // The driver is told; one that leaves the action alone answers
    // EFI_UNSUPPORTED, and the refresh stands either way.
    (VOID)InvokeControlCallback(control, control->QuestionId, 0, 1);
  }
}


namespace {

// Calls Visit(control) for every record of the control area with the HII
// handle: the controls of that form set's pages and its tab on the top page.
template <typename Visit>
VOID ForEachControlOfHandle(UINT64 handle, Visit visit) {
  const GROWABLE_TABLE &area = gModelTables.ControlArea;
  for (UINTN at = 0; area.Buffer != nullptr && at + sizeof(CONTROL_RECORD) <= area.Used;) {
    CONTROL_RECORD *c = reinterpret_cast<CONTROL_RECORD *>(area.Buffer + at);
    const UINTN size = ControlRecordSize(c);
    if (at + size > area.Used) break;
    if (c->HiiHandle == handle) visit(c);
    at += (size + 7) & ~static_cast<UINTN>(7);
  }
}

// Calls Visit(page) for every page of the page area with the HII handle.
template <typename Visit>
VOID ForEachPageOfHandle(UINT64 handle, Visit visit) {
  for (UINT32 i = 1; i < BuilderPageCount(); ++i) {
    PAGE_RECORD *p = BuilderPage(i);
    if (p != nullptr && p->HiiHandle == handle) visit(p);
  }
}

}  // namespace

EFI_STATUS ReplacePageInSlot(UINT16 SlotIndex, const PAGE_RECORD *Page, UINTN Size) {
  PAGE_RECORD *slot = BuilderPage(SlotIndex);
  if (slot == nullptr || Page == nullptr || SlotIndex == 0 || Size < sizeof(PAGE_RECORD)) return EFI_INVALID_PARAMETER;
  const UINT16 oldIndex = Page->PageIndex;
  UINT16 formPage = GetFormPageIndex(Page->FormId);
  if (formPage == 0) formPage = oldIndex;
  // The new page's own controls move with it.
  const UINT32 *offsets = PageControlOffsets(const_cast<PAGE_RECORD *>(Page));
  for (UINT32 i = 0; i < Page->ControlCount; ++i) {
    CONTROL_RECORD *c = BuilderControl(offsets[i]);
    if (c == nullptr) continue;
    c->PageIndex = SlotIndex;
    if (c->TargetPageIndex == oldIndex) c->TargetPageIndex = SlotIndex;
  }
  // References to the form and children of the page follow it into the slot.
  ForEachControlOfHandle(Page->HiiHandle, [&](CONTROL_RECORD *c) {
    if (c->TargetPageIndex == formPage) c->TargetPageIndex = SlotIndex;
  });
  ForEachPageOfHandle(Page->HiiHandle, [&](PAGE_RECORD *p) {
    if (p->ParentPageIndex == oldIndex) p->ParentPageIndex = SlotIndex;
  });
  CopyBytes(slot, Page, Size);
  slot->PageIndex = SlotIndex;
  return EFI_SUCCESS;
}

VOID RetargetFormReferences(const PAGE_RECORD *Page) {
  if (Page == nullptr) return;
  const UINT16 formPage = GetFormPageIndex(Page->FormId);
  if (formPage == 0 || formPage == Page->PageIndex) return;
  ForEachControlOfHandle(Page->HiiHandle, [&](CONTROL_RECORD *c) {
    if (c->TargetPageIndex == formPage) c->TargetPageIndex = Page->PageIndex;
  });
}

EFI_STATUS ReusePageSlot(const PAGE_RECORD *Page, UINTN Size) {
  if (Page == nullptr) return EFI_UNSUPPORTED;
  UINT16 slotIndex = 0;
  for (UINT32 i = 1; i < BuilderPageCount() && i <= 0xFFFF && slotIndex == 0; ++i) {
    const PAGE_RECORD *p = BuilderPage(i);
    if (p != nullptr && p->HiiHandle == PAGE_HANDLE_REMOVED && p->FormId == Page->FormId) slotIndex = static_cast<UINT16>(i);
  }
  if (slotIndex == 0) return EFI_UNSUPPORTED;
  const PAGE_RECORD *slot = BuilderPage(slotIndex);
  if (slot->ControlCount != Page->ControlCount) {
    RetargetFormReferences(Page);
    return EFI_UNSUPPORTED;
  }
  const UINT16 released = Page->PageIndex;
  const UINT64 handle = Page->HiiHandle;
  EFI_STATUS status = ReplacePageInSlot(slotIndex, Page, Size);
  if (EFI_ERROR(status)) return status;
  // The index the page had been given is free again: the forms after it in
  // the form tree, and every reference to them, move down by one.
  if (released <= slotIndex) return EFI_SUCCESS;
  for (UINT16 i = 0; i < FormTreeCount; ++i) {
    FORM_TREE_ENTRY &e = FormTree[i];
    if (e.FormId == Page->FormId) {
      e.PageIndex = slotIndex;
    } else {
      if (e.ParentPageIndex == released) e.ParentPageIndex = slotIndex;
      if (e.PageIndex > released) --e.PageIndex;
    }
    if (e.ParentPageIndex > released) --e.ParentPageIndex;
  }
  ForEachPageOfHandle(handle, [&](PAGE_RECORD *p) {
    if (p->ParentPageIndex == released)
      p->ParentPageIndex = slotIndex;
    else if (p->ParentPageIndex > released)
      --p->ParentPageIndex;
  });
  ForEachControlOfHandle(handle, [&](CONTROL_RECORD *c) {
    if (c->TargetPageIndex > released && c->TargetPageIndex != CONTROL_NO_TARGET_PAGE) --c->TargetPageIndex;
  });
  return EFI_SUCCESS;
}

namespace {

// TRUE when the opcodes from P to End are whole and no END closes a scope
// that was not opened among them.
BOOLEAN RestIsBalanced(const UINT8 *p, const UINT8 *end) {
  UINTN depth = 0;
  for (; p != nullptr && p < end; p = IfrNextOpcode(p, end)) {
    if (!IfrOpcodeFits(p, end)) return FALSE;
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0) return FALSE;
      --depth;
    } else if (IfrOpHasScope(p)) {
      ++depth;
    }
  }
  return TRUE;
}

// Closes the refresh events from index First on (those of a form set that
// is taken out again) and frees their contexts.
VOID CloseRefreshEventsFrom(UINTN first) {
  UINTN kept = first;
  for (UINTN i = first; i < RefreshEventCount; ++i) {
    REFRESH_EVENT entry = RefreshEventList[i];
    if (entry.Event != nullptr && gEngineBS != nullptr && !EFI_ERROR(gEngineBS->CloseEvent(entry.Event))) entry.Event = nullptr;
    if (entry.Event == nullptr) {
      FreeAndClear(&entry.Context);
      continue;
    }
    RefreshEventList[kept++] = entry;
  }
  RefreshEventCount = kept;
  if (kept == 0) FreeAndClear(&RefreshEventList);
}

EFI_STATUS ParseFormSetWalk(FORMSET_ENTRY *Entry);

}  // namespace

VOID CloseRefreshEvents() { CloseRefreshEventsFrom(0); }

EFI_STATUS ParseFormSet(FORMSET_ENTRY *Entry) {
  if (Entry == nullptr || Entry->FormPackage == nullptr) return EFI_INVALID_PARAMETER;
  if (Entry->FormPackage[3] != EFI_HII_PACKAGE_FORMS) return EFI_UNSUPPORTED;
  // A form set that breaks part-way is taken out whole: the tables, the tab
  // count and the refresh events go back to what they were before it.
  MODEL_TABLES_SNAPSHOT snapshot;
  if (EFI_ERROR(SnapshotModelTables(&snapshot))) {
    Entry->Merged = 1;
    return EFI_OUT_OF_RESOURCES;
  }
  const UINT16 tabs = TopPageTabCount;
  const UINTN events = RefreshEventCount;
  const EFI_STATUS status = ParseFormSetWalk(Entry);
  if (EFI_ERROR(status) && status != EFI_ABORTED) {
    RestoreModelTables(&snapshot);
    TopPageTabCount = tabs;
    CloseRefreshEventsFrom(events);
  } else {
    ReleaseModelTablesSnapshot(&snapshot);
  }
  return status;
}

namespace {

EFI_STATUS ParseFormSetWalk(FORMSET_ENTRY *Entry) {
  const UINT8 *package = Entry->FormPackage;
  const UINT8 *end = FormPackageEnd(Entry);
  EFI_HII_HANDLE handle = Entry->HiiHandle;
  EFI_STATUS result = EFI_SUCCESS;
  Parse.FormSetCondition = nullptr;
  UINTN depth = 0;
  UINTN formSetDepth = 0;     // depth inside the FORM_SET scope, 0 before it
  UINTN conditionDepth = 0;   // depth at which the form-set-level condition opened
  const UINT8 *formSet = nullptr;
  EFI_GUID formSetGuid = {};
  UINT16 formSetTitle = 0;
  UINT16 currentClass = 0;
  UINT16 currentSubClass = 0;
  BOOLEAN done = FALSE;
  BOOLEAN foreign = FALSE;
  const UINT8 *afterFormSet = nullptr;

  for (const UINT8 *p = package + sizeof(EFI_HII_PACKAGE_HEADER); !done && p != nullptr && IfrOpcodeFits(p, end);) {
    const UINT8 code = p[0];
    const UINT8 *next = IfrNextOpcode(p, end);
    if (code == EFI_IFR_END_OP) {
      if (depth > 0) --depth;
      if (Parse.FormSetCondition != nullptr && depth + 1 == conditionDepth) Parse.FormSetCondition = nullptr;
      if (formSet != nullptr && depth + 1 == formSetDepth) {
        ReleaseFormTree();
        done = TRUE;
        afterFormSet = next;
      }
      p = next;
      continue;
    }
    if (code == EFI_IFR_FORM_SET_OP && formSet == nullptr) {
      if (!IfrGuid(p, offsetof(EFI_IFR_FORM_SET, Guid), &formSetGuid)) {
        result = EFI_ABORTED;
        break;
      }
      formSet = p;
      formSetTitle = IfrU16(p, offsetof(EFI_IFR_FORM_SET, FormSetTitle));
      EFI_GUID classGuid;
      const BOOLEAN hasClass = (IfrU8(p, offsetof(EFI_IFR_FORM_SET, Flags)) & EFI_IFR_FORM_SET_CLASS_GUID_COUNT) != 0 &&
                            IfrGuid(p, sizeof(EFI_IFR_FORM_SET), &classGuid);
      if (!hasClass || (!SameGuid(classGuid, EFI_HII_PLATFORM_SETUP_FORMSET_GUID) && !SameGuid(classGuid, EFI_HII_DRIVER_HEALTH_FORMSET_GUID))) {
        result = EFI_ABORTED;
        foreign = TRUE;
        Parse.FormSetCondition = nullptr;
        break;
      }
      if (IfrOpHasScope(p)) formSetDepth = ++depth;
      UINT32 setupIndex = 0;
      if (!FindFormSetSetupVariable(&formSetGuid, &setupIndex)) {
        VARIABLE_RECORD setup = {};
        CopyBytes(&setup.VendorGuid, &formSetGuid, sizeof(EFI_GUID));
        SetVariableName(&setup, u"Setup");
        setup.Attributes = VARIABLE_DEFAULT_ATTRIBUTES;
        if (EFI_ERROR(AppendVariableRecord(&setup))) {
          result = EFI_OUT_OF_RESOURCES;
          break;
        }
        setupIndex = LastVariableIndex;
      }
      if (EFI_ERROR(AddVarStoreEntry(0, static_cast<UINT16>(setupIndex), nullptr))) {
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      const UINT32 pages = BuilderPageCount();
      const UINT16 firstPage = static_cast<UINT16>(pages == 0 ? 1 : pages);
      if (EFI_ERROR(BuildFormTree(p, end, firstPage))) {
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      // The form set's tab on the top page.
      const UINT32 zero = 0;
      EFI_STATUS status = AppendToTopPage(&zero, sizeof(zero));
      if (!EFI_ERROR(status) && TopPageTabCount == TAB_ROW_BREAK) status = AppendToTopPage(&zero, sizeof(zero));
      CONTROL_RECORD tab = {};
      tab.HiiHandle = reinterpret_cast<UINTN>(handle);
      tab.Type = CONTROL_TYPE_REF;
      tab.TargetPageIndex = firstPage;
      tab.Flags = CONTROL_FLAG_PARSED;
      UINT32 offset = 0;
      if (!EFI_ERROR(status)) status = AppendControlRecord(&tab, sizeof(tab), &offset);
      if (!EFI_ERROR(status)) status = AppendToTopPage(&offset, sizeof(offset));
      if (EFI_ERROR(status)) {
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      ++TopPageTabCount;
      p = next;
      continue;
    }
    if (IsConditionOpcode(code)) {
      if (IfrOpHasScope(p)) ++depth;
      if (Parse.FormSetCondition == nullptr && IfrOpHasScope(p)) {
        Parse.FormSetCondition = p;
        conditionDepth = depth;
      }
      p = next;
      continue;
    }
    if (code == EFI_IFR_VARSTORE_OP || code == EFI_IFR_VARSTORE_NAME_VALUE_OP || code == EFI_IFR_VARSTORE_EFI_OP) {
      TraceFailure("A variable store", RegisterVarStore(p, handle));
    } else if (code == EFI_IFR_GUID_OP && IfrReadableLength(p) >= sizeof(EFI_IFR_GUID_CLASS)) {
      const UINT8 extend = IfrU8(p, offsetof(EFI_IFR_GUID_CLASS, ExtendOpCode));
      if (extend == EFI_IFR_EXTEND_OP_CLASS) currentClass = IfrU16(p, offsetof(EFI_IFR_GUID_CLASS, Class));
      if (extend == EFI_IFR_EXTEND_OP_SUBCLASS) currentSubClass = IfrU16(p, offsetof(EFI_IFR_GUID_SUBCLASS, SubClass));
    } else if ((code == EFI_IFR_FORM_OP || code == EFI_IFR_FORM_MAP_OP) && formSet != nullptr) {
      const UINTN length = IfrReadableLength(p);
      if (length < 4 || (code == EFI_IFR_FORM_MAP_OP && length < 22)) {
        result = EFI_INVALID_PARAMETER;
        break;
      }
      struct {
        PAGE_RECORD Record;
        UINT32 FirstControl;  // a page record always has room for one control offset
      } newPage = {};
      PAGE_RECORD &page = newPage.Record;
      page.HiiHandle = reinterpret_cast<UINTN>(handle);
      page.FormSetIndex = AddFormSetHandleRecord(&formSetGuid, currentClass, currentSubClass);
      page.FormId = IfrU16(p, offsetof(EFI_IFR_FORM, FormId));
      if (code == EFI_IFR_FORM_OP) {
        page.TitleToken = IfrU16(p, offsetof(EFI_IFR_FORM, FormTitle));
      } else {
        // The title of the standard method, else of the first method.
        constexpr UINTN METHODS = sizeof(EFI_IFR_FORM_MAP);
        page.TitleToken = IfrU16(p, METHODS + offsetof(EFI_IFR_FORM_MAP_METHOD, MethodTitle));
        for (UINTN at = METHODS; at + sizeof(EFI_IFR_FORM_MAP_METHOD) <= length; at += sizeof(EFI_IFR_FORM_MAP_METHOD)) {
          EFI_GUID method;
          if (IfrGuid(p, at + offsetof(EFI_IFR_FORM_MAP_METHOD, MethodIdentifier), &method) && SameGuid(method, EFI_HII_STANDARD_FORM_GUID)) {
            page.TitleToken = IfrU16(p, at + offsetof(EFI_IFR_FORM_MAP_METHOD, MethodTitle));
            page.Flags |= PAGE_FLAG_FORM_MAP;
            break;
          }
        }
      }
      const UINT32 pages = BuilderPageCount();
      page.PageIndex = static_cast<UINT16>(pages == 0 ? 1 : pages);
      const FORM_TREE_ENTRY *treeEntry = FindTreeEntryByPage(page.PageIndex);
      page.ParentPageIndex = treeEntry != nullptr ? treeEntry->ParentPageIndex : 0;
      const BOOLEAN driverHealth = FormSetHasClass(formSet, EFI_HII_DRIVER_HEALTH_FORMSET_GUID);
      const BOOLEAN userCredential = FormSetHasClass(formSet, EFI_HII_USER_CREDENTIAL_FORMSET_GUID);
      if (!IsStaticFormSet(formSetGuid) && page.ParentPageIndex == 0) {
        page.TitleToken = formSetTitle;
        if (!SendFormActive) {
          if (!driverHealth && !userCredential) page.Flags |= PAGE_FLAG_RUNTIME_TOP;
          if (driverHealth) result = EFI_ABORTED;
          page.Flags |= PAGE_FLAG_NOT_LISTED;
          if ((page.Flags & PAGE_FLAG_RUNTIME_TOP) != 0) page.ParentPageIndex = DynamicFormSetParentPage;
        } else {
          page.Flags |= PAGE_FLAG_NOT_LISTED;
          const BOOLEAN named = SendFormFormSetGuid != nullptr;
          if ((named && SameGuid(*SendFormFormSetGuid, formSetGuid)) || (!named && !driverHealth && !userCredential))
            page.Flags &= ~PAGE_FLAG_NOT_LISTED;
        }
      }
      UINT8 *buffer = nullptr;
      UINTN capacity = 0;
      UINTN used = 0;
      if (EFI_ERROR(AppendToPageBuffer(&buffer, &capacity, &used, &newPage, sizeof(newPage)))) {
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      const UINT8 *body = next;
      UINTN consumed = 0;
      BOOLEAN outOfMemory = FALSE;
      if (body != nullptr)
        consumed = ParseFormControls(handle, body, static_cast<UINTN>(end - body), &buffer, &capacity, &used, &outOfMemory);
      if (outOfMemory) {
        FreeAndClear(&buffer);
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      const PAGE_RECORD *built = reinterpret_cast<const PAGE_RECORD *>(buffer);
      const UINT32 controls = built->ControlCount;
      const UINTN size = sizeof(PAGE_RECORD) + 4u * (controls == 0 ? 1 : controls);
      EFI_STATUS status = AppendPageRecord(built, size);
      FreeAndClear(&buffer);
      if (EFI_ERROR(status)) {
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      if (controls >= MAX_SUPPORTED_CONTROLS)
        TraceFailure("ShowUnrecoverableError", ShowUnrecoverableError(u"Reached LUM Maximum supported Controls"));
      if (body == nullptr || consumed >= static_cast<UINTN>(end - body)) break;
      p = body + consumed;
      continue;
    }
    if (IfrOpHasScope(p)) ++depth;
    p = next;
  }
  // A form set whose FORM_SET scope does not close, or that is followed by
  // malformed opcodes or stray ENDs, is broken.
  if (!foreign && (result == EFI_SUCCESS || result == EFI_ABORTED)) {
    if (formSet == nullptr || !done)
      result = EFI_VOLUME_CORRUPTED;
    else if (!RestIsBalanced(afterFormSet, end))
      result = EFI_VOLUME_CORRUPTED;
  }
  ReleaseFormTree();
  ReleaseVarStoreEntries();
  Parse.FormSetCondition = nullptr;
  Entry->Merged = 1;
  return result;
}

}  // namespace
