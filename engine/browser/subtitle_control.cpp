#include "engine/browser/subtitle_control.h"

#include "engine/forms/conditions.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "support/pool.h"
#include "uefi/ifr.h"

namespace {

SUBTITLE_CONTROL *Self(VOID *Object) { return static_cast<SUBTITLE_CONTROL *>(Object); }

// The prompt text of the control's SUBTITLE opcode (a new pool string).
CHAR16 *SubtitleText(SUBTITLE_CONTROL *line) {
  const auto *opcode = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(line->Base.Control.Opcode));
  if (opcode == nullptr || (opcode[1] & 0x7F) < 4) return nullptr;
  UINT16 token = static_cast<UINT16>(opcode[2] | (opcode[3] << 8));
  return GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(line->Base.Control.HiiHandle)), token, nullptr);
}

// The wrapped lines (each ending with LF) and their count.
CHAR16 *WrappedLines(SUBTITLE_CONTROL *line, UINTN Width, UINTN *Count) {
  *Count = 0;
  CHAR16 *text = SubtitleText(line);
  if (text == nullptr || text[0] == 0 || Width == 0) {
    FreeAndClear(&text);
    return nullptr;
  }
  CHAR16 *wrapped = WrapText(text, Width, Count);
  FreeAndClear(&text);
  return wrapped;
}

EFI_STATUS SubtitleCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(SUBTITLE_CONTROL), &BrowserControlMethods, &SubtitleControlMethods);
}

EFI_STATUS SubtitleDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreeAndClear(&Self(Object)->BlankLine);
  return BrowserControlMethods.Destroy(Object, Free);
}

EFI_STATUS SubtitleInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  SUBTITLE_CONTROL *line = Self(Object);
  line->Base.Foreground = 0;
  line->Base.Background = ColorSchemeEntry(1);
  line->Justify = 1;
  line->FirstLine = 0;
  line->RefreshCountdown = static_cast<UINT8>((line->Base.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8);
  return EFI_SUCCESS;
}

EFI_STATUS SubtitleDraw(VOID *Object) {
  SUBTITLE_CONTROL *line = Self(Object);
  BROWSER_CONTROL &c = line->Base;
  UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  UINT8 attribute = static_cast<UINT8>((state == COND_GRAYOUT ? 0x08 : c.Foreground) | c.Background);
  UINTN count = 0;
  CHAR16 *lines = WrappedLines(line, c.Width, &count);
  if (lines == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN r = 0; r < c.Height && line->BlankLine != nullptr; ++r) DrawString(c.Column, c.Row + r, line->BlankLine, attribute);
  UINTN first = 0, shown = count;
  if (c.FrameType == FRAME_HELP && count > c.Height) {
    line->Overflow = 1;
    first = line->FirstLine;
    if (first + c.Height > count) first = count - c.Height;
    line->FirstLine = static_cast<UINT16>(first);
    shown = c.Height;
  }
  CHAR16 *p = lines;
  for (UINTN i = 0; *p != 0 && i < first + shown; ++i) {
    CHAR16 *end = p;
    while (*end != 0 && *end != u'\n') ++end;
    CHAR16 saved = *end;
    *end = 0;
    if (i >= first) DrawStringAligned(c.Column, c.Column + c.Width, c.Row + (i - first), line->Justify, p, attribute);
    *end = saved;
    p = saved != 0 ? end + 1 : end;
  }
  line->LinesShown = static_cast<UINT16>(shown);
  FreeAndClear(&lines);
  UINTN rows = shown > c.Height ? shown : c.Height;
  if (rows > 0) MarkScreenRowsDirty(c.Row, c.Row + rows - 1);
  if (c.FrameType == FRAME_HELP && line->Overflow) FlushScreenBuffer();
  return EFI_SUCCESS;
}

EFI_STATUS SubtitleHandleAction(VOID *Object, INPUT_ACTION *Action) {
  SUBTITLE_CONTROL *line = Self(Object);
  // A tick counts the refresh countdown down; when it runs out it starts
  // again and the owner redraws the line.
  if (Action->Kind == INPUT_ACTION_TICKS) {
    if (line->RefreshCountdown == 0 || --line->RefreshCountdown != 0) return EFI_UNSUPPORTED;
    line->RefreshCountdown = static_cast<UINT8>((line->Base.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8);
    return EFI_SUCCESS;
  }
  if (line->Base.FrameType != FRAME_HELP || Action->Kind != INPUT_ACTION_KEY) return EFI_UNSUPPORTED;
  UINT32 code = MapAction(Action);
  if (code == ACTION_HELP_UP) {
    if (line->FirstLine > 0) --line->FirstLine;
  } else if (code == ACTION_HELP_DOWN) {
    ++line->FirstLine;  // Draw clamps it to the last full page
  } else {
    return EFI_UNSUPPORTED;
  }
  return SubtitleDraw(Object);
}

EFI_STATUS SubtitleSetDimensions(VOID *Object, UINT16 Width, UINT16 Height) {
  SUBTITLE_CONTROL *line = Self(Object);
  CHAR16 *blank = static_cast<CHAR16 *>(AllocPool((UINTN(Width) + 1) * sizeof(CHAR16)));
  if (blank == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < Width; ++i) blank[i] = u' ';
  blank[Width] = 0;
  FreeAndClear(&line->BlankLine);
  line->BlankLine = blank;
  return BrowserControlMethods.SetDimensions(Object, Width, Height);
}

EFI_STATUS SubtitleGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  SUBTITLE_CONTROL *line = Self(Object);
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  // In a frame the line takes the frame's width less the control indent.
  if (Frame != nullptr) {
    const UINTN width = FrameWidthCells(Frame, line->Base.Width);
    line->Base.Width = static_cast<UINT16>(width > 4 ? width - 4 : 1);
  }
  UINTN count = 0;
  CHAR16 *lines = WrappedLines(line, line->Base.Width, &count);
  FreeAndClear(&lines);
  *Height = static_cast<UINT16>(count == 0 ? 1 : count);
  return EFI_SUCCESS;
}

EFI_STATUS SubtitleSetJustify(VOID *Object, UINTN Value, VOID *) {
  if (Value > 2) return EFI_INVALID_PARAMETER;
  Self(Object)->Justify = static_cast<UINT8>(Value);
  return EFI_SUCCESS;
}

EFI_STATUS Unsupported2(VOID *, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS Unsupported3(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedCallback(VOID *, VOID *, BROWSER_CALLBACK, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

const BROWSER_METHODS SubtitleControlMethods = {
    SubtitleCreate,       SubtitleDestroy,      SubtitleInitialize,     SubtitleDraw,
    SubtitleHandleAction, UnsupportedCallback,  Unsupported2,           SetPositionInherited,
    SubtitleSetDimensions, SetAttributesInherited, SubtitleGetHeight,   SubtitleSetJustify,
    Unsupported3,
};

SUBTITLE_OPCODE MakeSubtitleOpcode(UINT16 Token) {
  return {{EFI_IFR_SUBTITLE_OP, 7, static_cast<UINT8>(Token), static_cast<UINT8>(Token >> 8), 0, 0, 0}};
}
