#include "engine/forms/conditions.h"

#include "engine/engine_globals.h"
#include "engine/forms/expression.h"
#include "engine/forms/ifr_access.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "interfaces/driver/post_manager.h"
#include "support/pool.h"
#include "support/debug_trace.h"
#include "uefi/ifr.h"

namespace {

const UINT8 *AsBytes(UINT64 field) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(field)); }
UINT64 AsField(const UINT8 *p) { return static_cast<UINT64>(reinterpret_cast<UINTN>(p)); }

BOOLEAN IsCondition(UINT8 opcode) {
  switch (opcode) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_GRAY_OUT_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
    case EFI_IFR_INCONSISTENT_IF_OP:
    case EFI_IFR_NO_SUBMIT_IF_OP:
      return TRUE;
    default:
      return FALSE;
  }
}

CONTROL_RECORD *NewScratch(const CONTROL_RECORD *from) {
  CONTROL_RECORD *scratch = static_cast<CONTROL_RECORD *>(AllocZeroPool(sizeof(CONTROL_RECORD)));
  if (scratch != nullptr && from != nullptr) __builtin_memcpy(scratch, from, sizeof(CONTROL_RECORD));
  return scratch;
}

// READ refreshes the question's value from its form-map storage, WRITE and
// DEFAULT-VALUE run for their SET side effects.
VOID RunFormMapExpressions(CONTROL_RECORD *control) {
  const UINT8 *op = AsBytes(control->Opcode);
  const UINT8 *limit = FindIfrLimit(op);
  UINTN depth = 0;
  for (const UINT8 *p = op; IfrOpcodeFits(p, limit);) {
    EXPRESSION_VALUE result;
    if (p[0] == EFI_IFR_READ_OP) {
      if (!EFI_ERROR(EvaluateFormMapExpression(p, control, &result)) && result.Type != EXPR_TYPE_UNDEFINED)
        TraceFailure("A form-map READ", SetQuestionValue(control->QuestionId, control->PageIndex, &result));
    } else if (p[0] == EFI_IFR_WRITE_OP) {
      TraceFailure("A form-map WRITE", EvaluateFormMapExpression(p, control, &result));
    } else if (p[0] == EFI_IFR_DEFAULT_OP) {
      const UINT8 *value = p + IfrLength(p);
      if (IfrOpcodeFits(value, limit) && value[0] == EFI_IFR_VALUE_OP)
        TraceFailure("A form-map default", EvaluateFormMapExpression(value, control, &result));
    }
    if (p[0] == EFI_IFR_END_OP) {
      if (depth > 0) --depth;
    } else if (IfrOpensScope(p)) {
      ++depth;
    }
    p += IfrLength(p);
    if (depth == 0) break;
  }
}

// Evaluates the condition at P: its truth and the bytes it covers. A
// failed evaluation counts as false and covers the condition's header.
VOID EvaluateAt(CONTROL_RECORD *scratch, const UINT8 *p, BOOLEAN *truth, UINTN *length) {
  scratch->Condition = AsField(p);
  EXPRESSION_VALUE result;
  UINTN consumed = 0;
  const EFI_STATUS status = EvaluateExpression(scratch, &result, &consumed);
  if (EFI_ERROR(status)) {
    // Running out of memory (a string that could not be made) says nothing
    // about the condition: a control it may hide or lock stays hidden or
    // locked rather than show.
    const BOOLEAN hiding = p[0] == EFI_IFR_SUPPRESS_IF_OP || p[0] == EFI_IFR_DISABLE_IF_OP || p[0] == EFI_IFR_GRAY_OUT_IF_OP;
    *truth = status == EFI_OUT_OF_RESOURCES && hiding ? TRUE : FALSE;
    *length = GetConditionHeaderLength(p);
    return;
  }
  *truth = result.Type < EXPR_TYPE_NONE && result.Value[0] != 0 ? TRUE : FALSE;
  *length = consumed;
}

// The state a true condition gives what it holds.
UINT8 CandidateState(UINT8 opcode) {
  switch (opcode) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
      return COND_SUPPRESS;
    case EFI_IFR_GRAY_OUT_IF_OP:
      return COND_GRAYOUT;
    case EFI_IFR_INCONSISTENT_IF_OP:
      return COND_INCONSISTENT;
    case EFI_IFR_NO_SUBMIT_IF_OP:
      return COND_NO_SUBMIT;
    default:
      return COND_NONE;
  }
}

// A true outermost condition of these kinds decides the state alone (a
// GRAY_OUT_IF does not: an inner condition may hide the control).
UINT8 FinalState(UINT8 opcode) {
  const UINT8 state = CandidateState(opcode);
  return state == COND_GRAYOUT ? static_cast<UINT8>(COND_NONE) : state;
}

// The scopes inside one condition's scope: for each opcode its offset from
// the condition and the opcode whose scope holds it. Many controls share one
// outer condition (a GRAY_OUT_IF around a whole form); with the index each
// finds its enclosing scopes at once instead of stepping over every earlier
// sibling. The index is kept for the last condition asked about.
struct SCOPE_INDEX {
  const UINT8 *Start;
  UINTN Length;
  UINTN Count;
  UINT32 *Offsets;  // ascending
  UINT32 *Parents;  // index of the enclosing opcode; NO_PARENT for the condition
};
constexpr UINT32 NO_PARENT = 0xFFFFFFFFu;
SCOPE_INDEX gScopeIndex = {};

VOID FreeScopeIndex() {
  FreeAndClear(&gScopeIndex.Offsets);
  FreeAndClear(&gScopeIndex.Parents);
  gScopeIndex = {};
}

BOOLEAN BuildScopeIndex(const UINT8 *condition, const UINT8 *limit) {
  // The index lives until the page model goes, so its condition is known.
  if (gScopeIndex.Start == condition && gScopeIndex.Length != 0) return TRUE;
  FreeScopeIndex();
  const UINTN length = IfrScopeLength(condition, limit, TRUE);
  if (length == 0 || length > 0xFFFFFFFFu) return FALSE;
  UINTN count = 0;
  for (UINTN at = 0; at < length; at += IfrLength(condition + at)) ++count;
  auto *offsets = static_cast<UINT32 *>(AllocPool(count * sizeof(UINT32)));
  auto *parents = static_cast<UINT32 *>(AllocPool(count * sizeof(UINT32)));
  auto *open = static_cast<UINT32 *>(AllocPool(count * sizeof(UINT32)));
  if (offsets == nullptr || parents == nullptr || open == nullptr) {
    FreeAndClear(&offsets);
    FreeAndClear(&parents);
    FreeAndClear(&open);
    return FALSE;
  }
  UINTN depth = 0;
  UINTN i = 0;
  for (UINTN at = 0; at < length && i < count; at += IfrLength(condition + at), ++i) {
    const UINT8 *p = condition + at;
    offsets[i] = static_cast<UINT32>(at);
    if (p[0] == EFI_IFR_END_OP && depth > 0) --depth;
    parents[i] = depth == 0 ? NO_PARENT : open[depth - 1];
    if (p[0] != EFI_IFR_END_OP && IfrOpensScope(p)) open[depth++] = static_cast<UINT32>(i);
  }
  FreeAndClear(&open);
  gScopeIndex = {condition, length, count, offsets, parents};
  return TRUE;
}

// The scopes that hold Own inside Condition's scope, outermost (the
// condition) first, into Chain; FALSE when the index cannot tell.
BOOLEAN EnclosingScopes(const UINT8 *condition, const UINT8 *own, const UINT8 **chain, UINTN *count) {
  const UINT8 *limit = FindIfrLimit(condition);
  if (own == nullptr || own <= condition || !BuildScopeIndex(condition, limit)) return FALSE;
  const UINTN offset = static_cast<UINTN>(own - condition);
  if (offset >= gScopeIndex.Length) return FALSE;
  UINTN low = 0, high = gScopeIndex.Count;
  while (low < high) {
    const UINTN mid = low + (high - low) / 2;
    if (gScopeIndex.Offsets[mid] < offset) low = mid + 1;
    else high = mid;
  }
  if (low >= gScopeIndex.Count || gScopeIndex.Offsets[low] != offset) return FALSE;
  UINTN n = 0;
  for (UINT32 k = gScopeIndex.Parents[low]; k != NO_PARENT; k = gScopeIndex.Parents[k]) {
    if (n == CONDITION_STACK_DEPTH) return FALSE;
    chain[n++] = condition + gScopeIndex.Offsets[k];
  }
  // Outermost first; the outermost must be the condition itself.
  for (UINTN a = 0, b = n; a + 1 < b; ++a, --b) {
    const UINT8 *t = chain[a];
    chain[a] = chain[b - 1];
    chain[b - 1] = t;
  }
  *count = n;
  return n > 0 && chain[0] == condition;
}

// Folds the states of the open scopes, innermost first.
UINT8 FoldStates(const UINT8 *states, UINTN depth) {
  UINT8 total = COND_NONE;
  for (UINTN i = depth; i-- > 0;) {
    const UINT8 s = states[i];
    if (total == COND_NONE || total == COND_INCONSISTENT || total == COND_NO_SUBMIT)
      total = s;
    else if (total == COND_GRAYOUT && s != COND_NONE)
      total = s;
  }
  return total;
}

// The state the enclosing conditions give the control (steps from the
// outermost condition to the control's own opcode).
UINT8 WalkConditions(CONTROL_RECORD *scratch, const UINT8 *condition, const UINT8 *own) {
  const UINT8 *limit = FindIfrLimit(condition);
  if (!IfrOpcodeFits(condition, limit)) return COND_NONE;
  const UINT8 *p = condition;
  BOOLEAN truth = FALSE;
  UINTN length = 0;
  EvaluateAt(scratch, p, &truth, &length);
  if (truth && FinalState(p[0]) != COND_NONE) return FinalState(p[0]);

  UINT8 states[CONDITION_STACK_DEPTH];
  const UINT8 *chain[CONDITION_STACK_DEPTH];
  UINTN links = 0;
  if (EnclosingScopes(condition, own, chain, &links)) {
    // Only the scopes that hold the control count; the siblings before it
    // open and close scopes of their own and leave nothing.
    for (UINTN i = 0; i < links; ++i) {
      BOOLEAN holds = i == 0 ? truth : FALSE;
      if (i > 0 && IsCondition(chain[i][0])) {
        UINTN ignored = 0;
        EvaluateAt(scratch, chain[i], &holds, &ignored);
      }
      states[i] = holds ? CandidateState(chain[i][0]) : static_cast<UINT8>(COND_NONE);
    }
    return FoldStates(states, links);
  }

  UINT8 opcodes[CONDITION_STACK_DEPTH];
  UINTN depth = 0;
  for (;;) {
    if (!IfrOpcodeFits(p, limit)) break;
    if (own != nullptr && p > own) break;  // the control lies inside a scope that was passed over
    BOOLEAN stop = FALSE;
    UINT8 candidate = COND_NONE;
    switch (p[0]) {
      case EFI_IFR_SUPPRESS_IF_OP:
      case EFI_IFR_DISABLE_IF_OP:
        candidate = COND_SUPPRESS;
        break;
      case EFI_IFR_GRAY_OUT_IF_OP:
        candidate = COND_GRAYOUT;
        break;
      case EFI_IFR_INCONSISTENT_IF_OP:
        candidate = COND_INCONSISTENT;
        stop = TRUE;
        break;
      case EFI_IFR_NO_SUBMIT_IF_OP:
        candidate = COND_NO_SUBMIT;
        stop = TRUE;
        break;
      case EFI_IFR_FORM_OP:
      case EFI_IFR_FORM_MAP_OP:
        length = IfrLength(p);
        break;
      case EFI_IFR_END_OP:
        if (depth > 0) --depth;
        length = IfrLength(p);
        break;
      default:
        if (p == own) {
          stop = TRUE;
        } else {
          length = IfrScopeLength(p, limit, FALSE);
        }
        break;
    }
    if (IfrOpensScope(p)) {
      if (depth == CONDITION_STACK_DEPTH) break;  // deeper than the stacks: fold what is open
      states[depth] = truth ? candidate : static_cast<UINT8>(COND_NONE);
      opcodes[depth] = p[0];
      ++depth;
    }
    if (stop || length < 2) break;
    p += length;
    if (IfrOpcodeFits(p, limit) && IsCondition(p[0])) {
      EvaluateAt(scratch, p, &truth, &length);
    } else {
      truth = FALSE;
      length = 0;
    }
  }
  (VOID)opcodes;
  return FoldStates(states, depth);
}

}  // namespace

VOID ReleaseConditionIndex() { FreeScopeIndex(); }

UINT8 GetControlConditionState(CONTROL_RECORD *Control) {
  if (Control == nullptr) return COND_NONE;
  const UINT32 access = (Control->Flags >> 1) & 3;
  if ((Control->Flags & CONTROL_FLAG_FORM_MAP_CONDITIONS) != 0 && Control->Opcode != 0) RunFormMapExpressions(Control);

  UINT8 state = COND_NONE;
  if (Control->Condition != 0) {
    CONTROL_RECORD *scratch = NewScratch(Control);
    if (scratch == nullptr) return COND_NONE;
    state = WalkConditions(scratch, AsBytes(Control->Condition), AsBytes(Control->Opcode));
    FreeAndClear(&scratch);
  }
  if (access != 0) {
    if (AccessLevel == 1)
      state = access == 2 ? COND_GRAYOUT : (access == 3 ? COND_SUPPRESS : COND_NONE);
    else
      state = COND_NONE;
  }
  return state;
}

UINT8 GetOpcodeConditionState(CONTROL_RECORD *Control, const UINT8 *ConditionOpcode, const UINT8 *Opcode) {
  CONTROL_RECORD *scratch = NewScratch(nullptr);
  if (scratch == nullptr || Control == nullptr) {
    FreeAndClear(&scratch);
    return COND_NONE;
  }
  scratch->HiiHandle = Control->HiiHandle;
  scratch->QuestionId = Control->QuestionId;
  scratch->PageIndex = Control->PageIndex;
  scratch->Condition = AsField(ConditionOpcode);
  scratch->Opcode = AsField(Opcode);
  const UINT8 state = GetControlConditionState(scratch);
  FreeAndClear(&scratch);
  return state;
}

namespace {

// The error string of a check record: the token after the header of the
// INCONSISTENT_IF or NO_SUBMIT_IF (the record's condition, or the first such
// check inside it when the condition is an enclosing one).
CHAR16 *CheckMessage(const CONTROL_RECORD *control, UINT8 check) {
  const UINT8 *p = AsBytes(control->Condition);
  const UINT8 *limit = FindIfrLimit(p);
  const UINT8 *end = p + IfrScopeLength(p, limit, FALSE);
  while (IfrOpcodeFits(p, limit) && p < end && p[0] != check) p += IfrLength(p);
  if (!IfrOpcodeFits(p, limit) || p[0] != check || IfrLength(p) < sizeof(EFI_IFR_INCONSISTENT_IF)) return nullptr;
  // INCONSISTENT_IF and NO_SUBMIT_IF hold their message at the same place.
  const UINT16 token = IfrU16(p, offsetof(EFI_IFR_INCONSISTENT_IF, Error));
  if (token == INVALID_STRING_TOKEN) return nullptr;
  return GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->HiiHandle)), token, nullptr);
}

// Shows the check's message box; FALSE when the post manager is not there.
BOOLEAN ShowCheckBox(const CONTROL_RECORD *control, UINT16 title, UINT8 check) {
  POST_MANAGER_PROTOCOL *post = nullptr;
  if (gEngineBS == nullptr || EFI_ERROR(gEngineBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&post))) ||
      post == nullptr || post->ShowPostMessageBox == nullptr)
    return FALSE;
  CHAR16 *titleText = GetHiiString(ENGINE_STRING_HANDLE, title, nullptr);
  CHAR16 *message = CheckMessage(control, check);
  CHAR16 empty[1] = {0};
  TraceFailure("ShowPostMessageBox",
               post->ShowPostMessageBox(titleText != nullptr ? titleText : empty, message != nullptr ? message : empty, 1, nullptr));
  FreeAndClear(&titleText);
  FreeAndClear(&message);
  return TRUE;
}

BOOLEAN CheckPage(PAGE_RECORD *page, UINT16 type, UINT8 state, UINT16 title, UINT8 check) {
  if (gControlArea == nullptr) return FALSE;
  for (UINTN i = 0; i < page->ControlCount; ++i) {
    CONTROL_RECORD *c = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[i]);
    if (c->Type != type || GetControlConditionState(c) != state) continue;
    if (ShowCheckBox(c, title, check)) return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOLEAN CheckPageInconsistency(UINT16 PageIndex) {
  PAGE_RECORD *page = nullptr;
  if (EFI_ERROR(GetPageRecord(PageIndex, &page))) return FALSE;
  return CheckPage(page, CONTROL_TYPE_INCONSISTENT_IF, COND_INCONSISTENT, STR_INCONSISTENCY_ERROR, EFI_IFR_INCONSISTENT_IF_OP);
}

BOOLEAN CheckNoSubmitConditions() {
  const UINTN count = gPageTable == nullptr ? 0 : gPageTable->Count;
  for (UINTN k = 0; k < count; ++k) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(k, &page)) || page->HiiHandle == 0 || page->ControlCount == 0) continue;
    if (CheckPage(page, CONTROL_TYPE_NO_SUBMIT_IF, COND_NO_SUBMIT, STR_SUBMIT_ERROR, EFI_IFR_NO_SUBMIT_IF_OP)) return TRUE;
  }
  return FALSE;
}

namespace {

// The width of a control's value by its type.
UINT16 ControlValueWidth(const CONTROL_RECORD *control) {
  const UINT8 *op = AsBytes(control->Opcode);
  switch (control->Type) {
    case CONTROL_TYPE_TEXT:
      return 2;
    case CONTROL_TYPE_DATE:
      return 4;
    case CONTROL_TYPE_TIME:
      return 3;
    case CONTROL_TYPE_ORDERED_LIST:
      return op != nullptr ? IfrU8(op, offsetof(EFI_IFR_ORDERED_LIST, MaxContainers)) : 0;
    default:
      return GetIfrStorageWidth(op);
  }
}

}  // namespace

UINT16 EvaluateDefaultValue(CONTROL_RECORD *Control, UINT8 *Output) {
  if (Control == nullptr || Output == nullptr || Control->Opcode == 0) return 0;
  const UINT8 *op = AsBytes(Control->Opcode);
  const UINT8 *limit = FindIfrLimit(op);
  // The first DEFAULT inside the question's scope.
  const UINT8 *end = op + IfrScopeLength(op, limit, FALSE);
  const UINT8 *p = op;
  while (p < end && IfrOpcodeFits(p, limit) && p[0] != EFI_IFR_DEFAULT_OP) p += IfrLength(p);
  if (p >= end || !IfrOpcodeFits(p, limit) || p[0] != EFI_IFR_DEFAULT_OP || !IfrOpensScope(p)) return 0;

  CONTROL_RECORD *scratch = NewScratch(nullptr);
  if (scratch == nullptr) return 0;
  scratch->HiiHandle = Control->HiiHandle;
  scratch->PageIndex = Control->PageIndex;
  scratch->QuestionId = Control->QuestionId;
  scratch->Condition = AsField(p + IfrLength(p));
  const UINTN scope = IfrScopeLength(p, limit, TRUE);
  scratch->Opcode = scope == 0 ? 0 : AsField(p + scope);
  EXPRESSION_VALUE result;
  UINTN consumed = 0;
  const EFI_STATUS status = EvaluateExpression(scratch, &result, &consumed);
  FreeAndClear(&scratch);
  if (EFI_ERROR(status)) return 0;

  UINTN width = ControlValueWidth(Control);
  if (result.Type == EFI_IFR_TYPE_BUFFER || result.Type == EFI_IFR_TYPE_REF) {
    if (width > sizeof(result.Value)) width = sizeof(result.Value);
  } else {
    width = IfrTypedValueWidth(result.Type);
  }
  __builtin_memcpy(Output, result.Value, width);
  return static_cast<UINT16>(width);
}

VOID FreeExpressionStacks() {
  ReleaseEvaluationCaches();
  ReleaseConditionIndex();
  EXPRESSION_STACK *stacks[] = {&gScopeStack, &gValueStack};
  for (EXPRESSION_STACK *stack : stacks) {
    FreeAndClear(&stack->Base);
    stack->Top = stack->End = nullptr;
  }
}
