#include "post/boot/option_order_save.h"

#include "engine/engine_globals.h"
#include "engine/named_event.h"
#include "engine/forms/save_changes.h"
#include "post/boot/boot_options.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/load_option.h"
#include "uefi/runtime_services.h"

namespace {

constexpr UINT32 ORDER_ATTRIBUTES = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
// A load option's fixed header: attributes and the file-path list length.
constexpr UINTN LOAD_OPTION_HEADER_SIZE = 6;

// What a save did: the first failure and how many writes succeeded.
struct SaveTally {
  EFI_STATUS First = EFI_SUCCESS;
  UINTN Written = 0;
  VOID Note(EFI_STATUS status, const CHAR16 *what) {
    if (!EFI_ERROR(status)) {
      ++Written;
      return;
    }
    DebugPrint(0, "Save: writing %s: %r\n", what, status);
    if (!EFI_ERROR(First)) First = status;
  }
};

// "Boot" or "Driver" with the option number's four upper-case hex digits.
VOID OptionVariableName(const CHAR16 *prefix, UINT16 number, CHAR16 *out) {
  UINTN n = 0;
  while (prefix[n] != 0) {
    out[n] = prefix[n];
    ++n;
  }
  for (int shift = 12; shift >= 0; shift -= 4) {
    const UINT16 digit = (number >> shift) & 0xF;
    out[n++] = static_cast<CHAR16>(digit < 10 ? u'0' + digit : u'A' + digit - 10);
  }
  out[n] = 0;
}

struct OPTION_ORDER {
  BOOT_OPTION *List;
  UINTN Count;
  BOOT_OPTION *(*Find)(UINTN);
  const CHAR16 *Prefix;
  const CHAR16 *OrderName;
  UINT16 Marker;
  BOOLEAN SignalChange;
};

BOOLEAN Hidden(const BOOT_OPTION *option) { return (option->Attributes & LOAD_OPTION_HIDDEN) != 0 ? TRUE : FALSE; }

// The boot or driver options take their active bits from the cached order,
// each Boot#### or Driver#### is written with its attributes, the Disabled
// markers become the inactive options' numbers and the order is written.
// Only the entries the cached order holds are read.
VOID SaveOptionOrder(const UINT8 *order, UINTN orderSize, const OPTION_ORDER &o, SaveTally &tally) {
  if (order == nullptr || orderSize < 2 || o.Count == 0) return;  // nothing cached: the stored order stays
  const UINTN entries = orderSize / 2 < o.Count ? orderSize / 2 : o.Count;
  UINT8 *copy = static_cast<UINT8 *>(AllocPool(2 * entries));
  if (copy == nullptr) {
    tally.Note(EFI_OUT_OF_RESOURCES, o.OrderName);
    return;
  }
  CopyBytes(copy, order, 2 * entries);

  for (UINTN i = 0; i < o.Count; ++i)
    if (!Hidden(&o.List[i])) o.List[i].Attributes &= ~LOAD_OPTION_ACTIVE;
  for (UINTN j = 0; j < entries; ++j) {
    BOOT_OPTION *option = o.Find(ReadU16(copy + 2 * j));
    if (option != nullptr && !Hidden(option)) option->Attributes |= LOAD_OPTION_ACTIVE;
  }
  for (UINTN i = 0; i < o.Count; ++i) {
    CHAR16 name[16];
    OptionVariableName(o.Prefix, o.List[i].OptionNumber, name);
    EFI_GUID global = EFI_GLOBAL_VARIABLE;
    UINTN size = 0;
    VOID *data = nullptr;
    if (EFI_ERROR(ReadVariableGrow(name, &global, nullptr, &size, &data)) || data == nullptr || size < LOAD_OPTION_HEADER_SIZE) {
      FreeAndClear(&data);
      continue;
    }
    CopyBytes(data, &o.List[i].Attributes, sizeof(UINT32));
    tally.Note(gEngineRT->SetVariable(name, &global, ORDER_ATTRIBUTES, size, data), name);
    FreeAndClear(&data);
  }
  UINTN next = 0;
  for (UINTN j = 0; j < entries; ++j) {
    if (ReadU16(copy + 2 * j) != o.Marker) continue;
    while (next < o.Count && (o.List[next].Attributes & (LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN)) != 0) ++next;
    if (next == o.Count) break;
    WriteU16(copy + 2 * j, o.List[next++].OptionNumber);
  }

  EFI_GUID global = EFI_GLOBAL_VARIABLE;
  if (o.SignalChange) {
    UINTN size = 0;
    VOID *stored = nullptr;
    (VOID)ReadVariableGrow(o.OrderName, &global, nullptr, &size, &stored);  // deliberate: a missing order differs by its size
    if (stored == nullptr || size != 2 * entries || MemCompare(stored, copy, size) != 0)
      TraceFailure("the boot-order-changed event", SignalNamedEvent(&BOOT_ORDER_CHANGED_EVENT_GUID));
    FreeAndClear(&stored);
  }
  tally.Note(gEngineRT->SetVariable(o.OrderName, &global, ORDER_ATTRIBUTES, 2 * entries, copy), o.OrderName);
  FreeAndClear(&copy);
}

}  // namespace

EFI_STATUS SaveLoadOptionOrder(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written) {
  SaveTally tally;
  if (Driver)
    SaveOptionOrder(Order, Size, {DriverOptionList, DriverOptionCount, FindDriverOption, u"Driver", u"DriverOrder", DriverDisabledMarker, FALSE}, tally);
  else
    SaveOptionOrder(Order, Size, {BootOptionList, BootOptionCount, FindBootOption, u"Boot", u"BootOrder", BootDisabledMarker, TRUE}, tally);
  if (Written != nullptr) *Written = tally.Written;
  return tally.First;
}
