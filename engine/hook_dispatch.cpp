// The dispatchers of the hook table; the table itself and the hooks' entry
// routines belong to the composition layer (driver/hook_table.cpp).
#include "engine/hooks.h"

const HOOK_RECORD *gHookTable = HOOK_TABLE;

UINTN FindHookRange(UINT32 Id, UINTN *First, UINTN *Last) {
  *First = 0;
  *Last = 0;
  const HOOK_RECORD *table = gHookTable;
  for (UINTN i = 0; table[i].Id != 0; ++i) {
    if (table[i].Role != HOOK_RECORD_ENTRY || table[i].Id != Id) continue;
    UINTN next = i + 1;
    while (table[next].Id == Id && table[next].Role == HOOK_RECORD_HANDLER) ++next;
    *First = i + 1;
    *Last = next - 1;
    return *First;
  }
  return 0;
}

VOID RunHook(UINT32 Id, HOOK_FN Default) {
  DispatchHook(
      Id, HOOK_HANDLER_BOOL, [](const HOOK_HANDLER &h) -> UINTN { return h.Bool(); },
      [&]() -> UINTN {
        if (Default != nullptr) Default();
        return 0;
      });
}

VOID RunHookWithArgs(UINT32 Id, HOOK_ARGS_FN Default, VOID *A, VOID *B) {
  DispatchHook(
      Id, HOOK_HANDLER_ARGS,
      [&](const HOOK_HANDLER &h) -> UINTN {
        h.Args(A, B);
        return 0;
      },
      [&]() -> UINTN {
        if (Default != nullptr) Default(A, B);
        return 0;
      });
}

UINTN RunHookWithObject(UINT32 Id, HOOK_OBJECT_FN Default, VOID *A) {
  return DispatchHook(
      Id, HOOK_HANDLER_OBJECT, [&](const HOOK_HANDLER &h) { return h.Object(A); },
      [&]() -> UINTN { return Default != nullptr ? Default(A) : 0; });
}
