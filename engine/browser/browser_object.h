// The text browser's objects: plain records whose first field points to their
// class's table of operations. A derived class's Create allocates its own,
// larger record, runs its base's Create with it and then installs its own
// table; an operation that a class does not offer answers EFI_UNSUPPORTED.
//
// BROWSER_OBJECT is the root; BROWSER_CONTROL, the base of every control and
// pop-up, adds a copy of the control's CONTROL_RECORD, its position, size and
// colours.
#pragma once

#include "engine/browser/input_action.h"
#include "engine/store/setup_data.h"
#include "uefi/base.h"

// Called as (owner, object, event data) when an object reports.
using BROWSER_CALLBACK = VOID (*)(VOID *Owner, VOID *Object, VOID *Data);

// The slots of every class's table, in order. Slots 6 and up belong to
// controls (for frames and applications slot 6 adds a child). Slots 11 and
// 12 are class-specific; each class says which argument it reads.
struct BROWSER_METHODS {
  EFI_STATUS (*Create)(VOID **Object);
  EFI_STATUS (*Destroy)(VOID *Object, BOOLEAN Free);
  EFI_STATUS (*Initialize)(VOID *Object, VOID *Data);
  EFI_STATUS (*Draw)(VOID *Object);
  EFI_STATUS (*HandleAction)(VOID *Object, INPUT_ACTION *Action);
  EFI_STATUS (*SetCallback)(VOID *Object, VOID *Owner, BROWSER_CALLBACK Callback, VOID *Data);
  EFI_STATUS (*SetFocus)(VOID *Object, VOID *Argument);
  EFI_STATUS (*SetPosition)(VOID *Object, UINT16 Column, UINT16 Row);
  EFI_STATUS (*SetDimensions)(VOID *Object, UINT16 Width, UINT16 Height);
  EFI_STATUS (*SetAttributes)(VOID *Object, UINT8 Foreground, UINT8 Background);
  EFI_STATUS (*GetHeight)(VOID *Object, VOID *Frame, UINT16 *Height);
  EFI_STATUS (*Special11)(VOID *Object, UINTN Value, VOID *Data);
  EFI_STATUS (*Special12)(VOID *Object, UINTN Value, VOID *Data);
};

struct BROWSER_OBJECT {
  const BROWSER_METHODS *Methods;
  BROWSER_CALLBACK Callback;
  VOID *Owner;
  VOID *CallbackData;
};

// A control's report to its owner; the first two fields are the kind and the
// record's size.
enum CALLBACK_KIND : UINT32 {
  CALLBACK_SUBMENU = 1,
  CALLBACK_VALUE = 2,
  CALLBACK_BUTTON = 3,
  CALLBACK_PASSWORD = 7,
  CALLBACK_TAB = 8,
};
struct CALLBACK_RECORD {
  UINT32 Kind;
  UINT32 Size;
  union {
    UINT16 PageIndex;  // submenu, tab strip
    UINT8 Button;      // message box
    struct {
      UINT32 VariableIndex;
      UINT32 Offset;
      UINT32 Size;
      VOID *Value;
    } Value;           // value controls, password
  };
};

struct BROWSER_CONTROL {
  BROWSER_OBJECT Object;
  CONTROL_RECORD Control;
  UINT16 Column;
  UINT16 Row;
  UINT16 Width;
  UINT16 Height;
  UINT8 Foreground;
  UINT8 Background;
  UINT8 Focused;
  UINT8 Editing;
  UINT32 FrameType;
};

// Frame types (the layout rows of a page).
enum FRAME_TYPE : UINT32 {
  FRAME_MAIN = 0,
  FRAME_TITLE = 1,
  FRAME_HELP = 2,
  FRAME_NAVIGATION = 3,
  FRAME_TAB_STRIP = 4,
  FRAME_BOTTOM = 5,
  FRAME_EMPTY = 7,
};

extern const BROWSER_METHODS BrowserObjectMethods;
extern const BROWSER_METHODS BrowserControlMethods;

// The operations through an object's own table.
inline const BROWSER_METHODS *MethodsOf(VOID *Object) { return static_cast<BROWSER_OBJECT *>(Object)->Methods; }

// Creates a record of Size bytes (when *Object is null), runs Base's Create
// on it and installs Methods. On failure a record allocated here is freed and
// *Object cleared.
EFI_STATUS CreateDerived(VOID **Object, UINTN Size, const BROWSER_METHODS *Base, const BROWSER_METHODS *Methods);

// Shared method bodies.
EFI_STATUS MethodUnsupported();
EFI_STATUS SetCallbackInherited(VOID *Object, VOID *Owner, BROWSER_CALLBACK Callback, VOID *Data);
EFI_STATUS SetPositionInherited(VOID *Object, UINT16 Column, UINT16 Row);
EFI_STATUS SetDimensionsInherited(VOID *Object, UINT16 Width, UINT16 Height);
EFI_STATUS SetAttributesInherited(VOID *Object, UINT8 Foreground, UINT8 Background);
// Focusing is refused unless the control's condition state is COND_NONE;
// dropping the focus always succeeds. Argument is the flag (null: FALSE).
EFI_STATUS SetFocusChecked(VOID *Object, VOID *Argument);
// Stores the focus flag without a check (pop-ups).
EFI_STATUS SetFocusFlag(VOID *Object, VOID *Argument);
inline VOID *FocusArgument(BOOLEAN Focus) { return Focus ? reinterpret_cast<VOID *>(UINTN(1)) : nullptr; }

// Entries 1 to 15 of the colour scheme (HOOK_GET_COLORS); index 0 and
// indices past 15 give 0.
UINT8 ColorSchemeEntry(UINTN Index);
// The 15 entries of the colour scheme as the hook gives them.
VOID ReadColorScheme(UINT8 Scheme[15]);
// While not null, the 15 entries ColorSchemeEntry gives instead of the
// hook's (a frame that fills itself gives its controls its background).
extern const UINT8 *ColorSchemeOverride;

// The left column and the width of the frame a control's height is computed
// for (Frame: a BROWSER_FRAME, or null for Default).
UINTN FrameLeftColumn(const VOID *Frame, UINTN Default);
UINTN FrameWidthCells(const VOID *Frame, UINTN Default);

// TRUE for an action that is not a pointer event, and for a pointer event
// inside the control's cells.
BOOLEAN ActionInsideControl(const BROWSER_CONTROL *Control, const INPUT_ACTION *Action);
// The control's condition state; a record without condition is COND_NONE.
UINT8 ControlConditionState(BROWSER_CONTROL *Control);
