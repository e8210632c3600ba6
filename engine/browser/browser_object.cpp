/*
 * Supplies the two lowest layers of the browser's classes as tables of function pointers, plus
 * shared bodies for other classes' tables. CreateDerived passes one record down the chain of
 * Create calls, and each layer overwrites the table pointer on the way back, so the outermost
 * class wins. Destroy runs the base with Free FALSE and releases the record last. Colours come
 * from a 15-entry scheme, built from defaults and a hook unless ColorSchemeOverride is set. The
 * focus, condition and hit-test helpers cast straight to BROWSER_CONTROL, so they must not be
 * given a plain BROWSER_OBJECT.
 */
#include "engine/browser/browser_object.h"

#include "engine/forms/conditions.h"
#include "support/pool.h"

namespace {

// --- BROWSER_OBJECT --------------------------------------------------------

EFI_STATUS ObjectCreate(VOID **Object) {
  if (Object == nullptr) return EFI_INVALID_PARAMETER;
  // A non-null *Object is a record the caller has already allocated, possibly larger than
  // BROWSER_OBJECT, and is used in place. CreateDerived depends on this.
  if (*Object == nullptr) {
    *Object = AllocZeroPool(sizeof(BROWSER_OBJECT));
    if (*Object == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  static_cast<BROWSER_OBJECT *>(*Object)->Methods = &BrowserObjectMethods;
  return EFI_SUCCESS;
}

EFI_STATUS ObjectDestroy(VOID *Object, BOOLEAN Free) {
  // This clears only the local copy of the pointer; the caller's own pointer keeps its old value
  // and must not be used after a call with Free set.
  if (Object != nullptr && Free) FreeAndClear(&Object);
  return EFI_SUCCESS;
}

EFI_STATUS ObjectInitialize(VOID *Object, VOID *Data) { return EFI_SUCCESS; }
EFI_STATUS ObjectDraw(VOID *Object) { return EFI_SUCCESS; }
EFI_STATUS ObjectHandleAction(VOID *Object, INPUT_ACTION *Action) { return EFI_UNSUPPORTED; }

EFI_STATUS ObjectSetCallback(VOID *Object, VOID *Owner, BROWSER_CALLBACK Callback, VOID *Data) {
  auto *object = static_cast<BROWSER_OBJECT *>(Object);
  object->Callback = Callback;
  object->Owner = Owner;
  object->CallbackData = Data;
  return EFI_SUCCESS;
}

EFI_STATUS UnsupportedFocus(VOID *, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedPosition(VOID *, UINT16, UINT16) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedAttributes(VOID *, UINT8, UINT8) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedHeight(VOID *, VOID *, UINT16 *) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

// --- BROWSER_CONTROL -------------------------------------------------------

EFI_STATUS ControlCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(BROWSER_CONTROL), &BrowserObjectMethods, &BrowserControlMethods);
}

EFI_STATUS ControlDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  (VOID)BrowserObjectMethods.Destroy(Object, FALSE);  // the plain object's release cannot fail
  if (Free) FreeAndClear(&Object);
  return EFI_SUCCESS;
}

EFI_STATUS ControlInitialize(VOID *Object, VOID *Data) {
  (VOID)BrowserObjectMethods.Initialize(Object, Data);  // the plain object keeps nothing of the record
  auto *record = static_cast<const CONTROL_RECORD *>(Data);
  // Checked before the copy, so a refused record leaves Control as it was.
  if (record == nullptr || record->Opcode == 0 || (record->Flags & 1) == 0) return EFI_UNSUPPORTED;
  static_cast<BROWSER_CONTROL *>(Object)->Control = *record;
  return EFI_SUCCESS;
}

EFI_STATUS ControlSetPosition(VOID *Object, UINT16 Column, UINT16 Row) {
  auto *control = static_cast<BROWSER_CONTROL *>(Object);
  control->Column = Column;
  control->Row = Row;
  return EFI_SUCCESS;
}

EFI_STATUS ControlSetDimensions(VOID *Object, UINT16 Width, UINT16 Height) {
  auto *control = static_cast<BROWSER_CONTROL *>(Object);
  control->Width = Width;
  control->Height = Height;
  return EFI_SUCCESS;
}

EFI_STATUS ControlSetAttributes(VOID *Object, UINT8 Foreground, UINT8 Background) {
  auto *control = static_cast<BROWSER_CONTROL *>(Object);
  // Zero means keep the present colour, so either half can change alone, and a colour of 0 cannot
  // be set through this call.
  if (Foreground != 0) control->Foreground = Foreground;
  if (Background != 0) control->Background = Background;
  return EFI_SUCCESS;
}

}  // namespace

// Entries are positional and must follow the slot order of BROWSER_METHODS. SetPosition and
// SetDimensions share a signature, so the compiler would not notice if they were swapped.
const BROWSER_METHODS BrowserObjectMethods = {
    ObjectCreate,     ObjectDestroy,       ObjectInitialize,      ObjectDraw,        ObjectHandleAction,
    ObjectSetCallback, UnsupportedFocus,   UnsupportedPosition,   UnsupportedPosition, UnsupportedAttributes,
    UnsupportedHeight, UnsupportedSpecial, UnsupportedSpecial,
};

const BROWSER_METHODS BrowserControlMethods = {
    ControlCreate,        ControlDestroy,       ControlInitialize,  ObjectDraw,           ObjectHandleAction,
    ObjectSetCallback,    UnsupportedFocus,     ControlSetPosition, ControlSetDimensions, ControlSetAttributes,
    UnsupportedHeight,    UnsupportedSpecial,   UnsupportedSpecial,
};

EFI_STATUS CreateDerived(VOID **Object, UINTN Size, const BROWSER_METHODS *Base, const BROWSER_METHODS *Methods) {
  if (Object == nullptr) return EFI_INVALID_PARAMETER;
  BOOLEAN allocated = FALSE;
  if (*Object == nullptr) {
    *Object = AllocZeroPool(Size);
    if (*Object == nullptr) return EFI_OUT_OF_RESOURCES;
    allocated = TRUE;
  }
  // Base sees a non-null *Object and fills this record, so Size must be at least the size of
  // Base's own structure.
  EFI_STATUS status = Base->Create(Object);
  if (EFI_ERROR(status)) {
    if (allocated) FreeAndClear(Object);
    return status;
  }
  // Has to come after Base->Create, which writes its own table into the same field.
  static_cast<BROWSER_OBJECT *>(*Object)->Methods = Methods;
  return EFI_SUCCESS;
}

EFI_STATUS MethodUnsupported() { return EFI_UNSUPPORTED; }
// The inherited bodies sit in the unnamed namespace; these forwarders let tables defined in other
// files use them.
EFI_STATUS SetCallbackInherited(VOID *Object, VOID *Owner, BROWSER_CALLBACK Callback, VOID *Data) {
  return BrowserControlMethods.SetCallback(Object, Owner, Callback, Data);
}
EFI_STATUS SetPositionInherited(VOID *Object, UINT16 Column, UINT16 Row) { return BrowserControlMethods.SetPosition(Object, Column, Row); }
EFI_STATUS SetDimensionsInherited(VOID *Object, UINT16 Width, UINT16 Height) {
  return BrowserControlMethods.SetDimensions(Object, Width, Height);
}
EFI_STATUS SetAttributesInherited(VOID *Object, UINT8 Foreground, UINT8 Background) {
  return BrowserControlMethods.SetAttributes(Object, Foreground, Background);
}

EFI_STATUS SetFocusChecked(VOID *Object, VOID *Argument) {
  auto *control = static_cast<BROWSER_CONTROL *>(Object);
  if (Argument != nullptr && ControlConditionState(control) != COND_NONE) return EFI_UNSUPPORTED;
  control->Focused = Argument != nullptr ? 1 : 0;
  return EFI_SUCCESS;
}

EFI_STATUS SetFocusFlag(VOID *Object, VOID *Argument) {
  static_cast<BROWSER_CONTROL *>(Object)->Focused = Argument != nullptr ? 1 : 0;
  return EFI_SUCCESS;
}

const UINT8 *ColorSchemeOverride = nullptr;

VOID ReadColorScheme(UINT8 Scheme[15]) {
  static const UINT8 kDefaults[15] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F, 0x10};
  UINT8 *c = Scheme;
  // Defaults go in first, so an entry that the hook leaves alone still has a value.
  for (UINTN i = 0; i < 15; ++i) c[i] = kDefaults[i];
  RunColorSchemeHook(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], &c[10], &c[11], &c[12], &c[13], &c[14]);
}

UINT8 ColorSchemeEntry(UINTN Index) {
  if (Index == 0 || Index > 15) return 0;
  // Index counts from 1, so entry 10 is element 9. The override is read through its pointer, so
  // its 15 bytes must stay valid while it is set.
  if (ColorSchemeOverride != nullptr) return ColorSchemeOverride[Index - 1];
  UINT8 c[15];
  ReadColorScheme(c);
  return c[Index - 1];
}

UINT8 ControlConditionState(BROWSER_CONTROL *Control) {
  if (Control->Control.Condition == 0) return COND_NONE;
  return GetControlConditionState(&Control->Control);
}

BOOLEAN ActionInsideControl(const BROWSER_CONTROL *Control, const INPUT_ACTION *Action) {
  if (Action->Kind != INPUT_ACTION_POINTER) return TRUE;
  // Row and column are 16-bit little-endian values: bytes 0x05, 0x01 give 0x0105, which is 261.
  const UINT32 row = UINT32(Action->Data[0]) | (UINT32(Action->Data[1]) << 8);
  const UINT32 column = UINT32(Action->Data[4]) | (UINT32(Action->Data[5]) << 8);
  const BROWSER_CONTROL &c = *Control;
  // The far edges are exclusive: Column 10 with Width 5 covers cells 10 to 14. A Height of 0
  // counts as one row, but a Width of 0 matches no cell.
  return column >= c.Column && column < UINTN(c.Column) + c.Width && row >= c.Row && row < UINTN(c.Row) + (c.Height == 0 ? 1 : c.Height);
}
