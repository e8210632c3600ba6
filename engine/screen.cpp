// The screen images, the flush to the console, the text mode, save and restore.
#include "engine/screen.h"

#include "engine/engine_globals.h"
#include "engine/screen_internal.h"
#include "support/pool.h"
#include "support/debug_trace.h"

using namespace screen_detail;

SCREEN_BUFFER *ActiveScreenBuffer = nullptr;
SCREEN_BUFFER *ShadowScreenBuffer = nullptr;
UINT16 ScreenRows = SCREEN_MAX_ROWS;
UINT16 ScreenColumns = SCREEN_MAX_COLUMNS;
UINT16 DirtyFirstRow = SCREEN_ROW_NONE;
UINT16 DirtyLastRow = SCREEN_ROW_NONE;

namespace {

constexpr UINT8 DEFAULT_ATTRIBUTE = 0x07;
// Runs up to this many cells are written whole; an unchanged head or tail
// longer than this is left out of the write.
constexpr UINTN SHORT_RUN_CELLS = 10;

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConsoleOut() { return gEngineST != nullptr ? gEngineST->ConOut : nullptr; }

VOID MarkAllRowsDirty() {
  DirtyFirstRow = 0;
  DirtyLastRow = UINT16(Rows() - 1);
}

// Writes runs of the active image's dirty rows, remembering the attribute and
// the cursor position the console is known to have. The image is what the
// screen holds: a run, colour or cursor move the console refuses changes
// nothing in it, and the console's answers are left alone.
class RunWriter {
 public:
  // The console's own attribute is the one in force before the first run.
  RunWriter(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out, CHAR16 *line)
      : out_(out), line_(line), attribute_(out->Mode != nullptr ? static_cast<UINT8>(out->Mode->Attribute) : 0),
        attributeKnown_(out->Mode != nullptr) {}

  // A changed row hides the cursor (unless the console says it is hidden);
  // the first run written places it.
  VOID BeginRow(UINTN row) {
    (VOID)row;
    if (out_->Mode == nullptr || out_->Mode->CursorVisible) (VOID)out_->EnableCursor(out_, FALSE);  // a console without a cursor has none to hide
  }

  // Writes cells [from, to) of the row; a wide character that does not fit
  // before `to` is written as a blank.
  VOID Write(UINTN row, UINTN from, UINTN to) {
    const UINTN cols = Columns();
    const UINTN base = row * cols;
    UINT8 attribute = ActiveScreenBuffer->Attributes[base + from];
    UINTN n = 0;
    UINTN cell = from;
    while (cell < to) {
      CHAR16 c = ActiveScreenBuffer->Characters[base + cell];
      UINTN step = IsWideChar(c) ? 2 : 1;
      if (cell + step > to) {
        c = u' ';
        step = 1;
      }
      line_[n++] = c;
      cell += step;
    }
    line_[n] = 0;
    if (!attributeKnown_ || attribute != attribute_) {
      (VOID)out_->SetAttribute(out_, attribute);
      attribute_ = attribute;
      attributeKnown_ = TRUE;
    }
    if (!known_ || column_ != from || row_ != row) {
      (VOID)out_->SetCursorPosition(out_, from, row);
    }
    (VOID)out_->OutputString(out_, line_);
    known_ = TRUE;
    column_ = cell;
    row_ = row;
    if (column_ >= cols) {
      column_ = 0;
      row_ = row + 1;
    }
  }

 private:
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out_;
  CHAR16 *line_;
  UINT8 attribute_;
  BOOLEAN attributeKnown_;
  BOOLEAN known_ = FALSE;
  UINTN column_ = 0;
  UINTN row_ = 0;
};

BOOLEAN CellsEqual(UINTN from, UINTN count) {
  return MemCompare(&ActiveScreenBuffer->Attributes[from], &ShadowScreenBuffer->Attributes[from], count) == 0 &&
         MemCompare(&ActiveScreenBuffer->Characters[from], &ShadowScreenBuffer->Characters[from], count * sizeof(CHAR16)) == 0;
}

UINTN CharCells(CHAR16 c) { return IsWideChar(c) ? 2 : 1; }

// The end of the run starting at `start`: the characters that follow as long
// as their attribute is the run's first one.
UINTN RunEnd(UINTN base, UINTN start, UINTN end) {
  const UINT8 attribute = ActiveScreenBuffer->Attributes[base + start];
  UINTN cell = start;
  while (cell < end && ActiveScreenBuffer->Attributes[base + cell] == attribute) {
    cell += CharCells(ActiveScreenBuffer->Characters[base + cell]);
  }
  return cell < end ? cell : end;
}

VOID FlushRow(RunWriter &writer, UINTN row) {
  const UINTN cols = Columns();
  const UINTN base = row * cols;
  // The bottom-right cell is never written: the console would scroll.
  const UINTN end = row + 1 == Rows() ? cols - 1 : cols;
  writer.BeginRow(row);

  UINTN start = 0;
  while (start < end) {
    const UINTN runEnd = RunEnd(base, start, end);
    const UINTN cells = runEnd - start;
    if (cells <= SHORT_RUN_CELLS ||
        MemCompare(&ActiveScreenBuffer->Attributes[base + start], &ShadowScreenBuffer->Attributes[base + start], cells) != 0) {
      writer.Write(row, start, runEnd);
      start = runEnd;
      continue;
    }
    if (CellsEqual(base + start, cells)) {
      start = runEnd;
      continue;
    }
    // Find the first and the last changed character of the run.
    const CHAR16 *now = &ActiveScreenBuffer->Characters[base];
    const CHAR16 *shown = &ShadowScreenBuffer->Characters[base];
    UINTN first = runEnd;
    UINTN last = runEnd;
    for (UINTN cell = start; cell < runEnd; cell += CharCells(now[cell])) {
      if (now[cell] != shown[cell]) {
        if (first == runEnd) first = cell;
        last = cell;
      }
    }
    if (first == runEnd) {
      // Only hidden halves of wide characters differ: nothing to show.
      start = runEnd;
      continue;
    }
    UINTN changedEnd = last + CharCells(now[last]);
    // A wide character that the console shows under or just behind the last
    // change loses its other half: take the next character too.
    const BOOLEAN shownWideHere = IsWideChar(shown[last]);
    const BOOLEAN shownWideNext = last + 1 < runEnd && IsWideChar(shown[last + 1]);
    if (changedEnd < runEnd && ((!IsWideChar(now[last]) && shownWideHere) || (IsWideChar(now[last]) && shownWideNext))) {
      changedEnd += CharCells(now[changedEnd]);
    }
    if (changedEnd > runEnd) changedEnd = runEnd;

    if (first - start > SHORT_RUN_CELLS) {
      start = first;  // the unchanged head is skipped; the rest is the next run
    } else if (runEnd - changedEnd > SHORT_RUN_CELLS) {
      writer.Write(row, start, changedEnd);
      start = changedEnd;
    } else {
      writer.Write(row, start, runEnd);
      start = runEnd;
    }
  }
}

// Writes the dirty rows cell by cell when no line buffer is available. The
// dirty range stays as it is. As with the runs, a cell the console refuses
// changes nothing in the image.
VOID PlainFlush(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out, UINTN first, UINTN last) {
  const UINTN cols = Columns();
  CHAR16 one[2] = {0, 0};
  BOOLEAN haveAttribute = FALSE;
  UINT8 current = 0;
  for (UINTN row = first; row <= last; ++row) {
    (VOID)out->SetCursorPosition(out, 0, row);
    const UINTN base = row * cols;
    const UINTN end = row + 1 == Rows() ? cols - 1 : cols;
    for (UINTN cell = 0; cell < end;) {
      const UINT8 attribute = ActiveScreenBuffer->Attributes[base + cell];
      if (!haveAttribute || attribute != current) {
        (VOID)out->SetAttribute(out, attribute);
        current = attribute;
        haveAttribute = TRUE;
      }
      one[0] = ActiveScreenBuffer->Characters[base + cell];
      UINTN step = CharCells(one[0]);
      if (cell + step > end) {
        one[0] = u' ';
        step = 1;
      }
      (VOID)out->OutputString(out, one);
      cell += step;
    }
  }
}

VOID ZeroImage(SCREEN_BUFFER *image) {
  UINT8 *bytes = reinterpret_cast<UINT8 *>(image);
  for (UINTN i = 0; i < sizeof(SCREEN_BUFFER); ++i) bytes[i] = 0;
}

}  // namespace

EFI_STATUS AllocateScreenBuffers() {
  FreeAndClear(&ActiveScreenBuffer);
  FreeAndClear(&ShadowScreenBuffer);
  ShadowScreenBuffer = static_cast<SCREEN_BUFFER *>(AllocZeroPool(sizeof(SCREEN_BUFFER)));
  ActiveScreenBuffer = static_cast<SCREEN_BUFFER *>(AllocPool(sizeof(SCREEN_BUFFER)));
  if (ShadowScreenBuffer == nullptr || ActiveScreenBuffer == nullptr) {
    FreeAndClear(&ActiveScreenBuffer);
    FreeAndClear(&ShadowScreenBuffer);
    return EFI_OUT_OF_RESOURCES;
  }
  ClearScreenBuffer();
  return EFI_SUCCESS;
}

VOID ClearScreenBuffer() {
  if (ActiveScreenBuffer == nullptr) return;
  ActiveScreenBuffer->Signature = SCREEN_ACTIVE_SIGNATURE;
  for (UINTN i = 0; i < SCREEN_CELLS; ++i) {
    ActiveScreenBuffer->Attributes[i] = DEFAULT_ATTRIBUTE;
    ActiveScreenBuffer->Characters[i] = u' ';
  }
}

VOID ClearScreen() {
  ClearScreenBuffer();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConsoleOut();
  // The image is cleared whatever the console answers; a console without a
  // cursor has none to hide.
  if (out != nullptr) {
    (VOID)out->EnableCursor(out, FALSE);
    (VOID)out->SetAttribute(out, DEFAULT_ATTRIBUTE);
    TraceFailure("ClearScreen", out->ClearScreen(out));
  }
  // The console now shows blanks: the shadow says so, so that the next flush
  // writes every cell that is not blank (also one that held the same text
  // before the clear).
  if (ShadowScreenBuffer != nullptr && out != nullptr) {
    for (UINTN i = 0; i < SCREEN_CELLS; ++i) {
      ShadowScreenBuffer->Attributes[i] = DEFAULT_ATTRIBUTE;
      ShadowScreenBuffer->Characters[i] = u' ';
    }
  }
  MarkAllRowsDirty();
}

VOID InvalidateScreenShadow() {
  if (ShadowScreenBuffer != nullptr)
    for (UINTN i = 0; i < SCREEN_CELLS; ++i) {
      ShadowScreenBuffer->Attributes[i] = 0;
      ShadowScreenBuffer->Characters[i] = 0;
    }
  MarkAllRowsDirty();
}

VOID MarkScreenRowsDirty(UINTN First, UINTN Last) {
  if (First > Last) {
    UINTN t = First;
    First = Last;
    Last = t;
  }
  if (First >= Rows()) return;
  if (Last >= Rows()) Last = Rows() - 1;
  if (DirtyFirstRow == SCREEN_ROW_NONE || First < DirtyFirstRow) DirtyFirstRow = UINT16(First);
  if (DirtyLastRow == SCREEN_ROW_NONE || Last > DirtyLastRow) DirtyLastRow = UINT16(Last);
}

VOID FlushScreenBuffer() {
  if (DirtyFirstRow == SCREEN_ROW_NONE || DirtyLastRow == SCREEN_ROW_NONE) return;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConsoleOut();
  if (out == nullptr || ActiveScreenBuffer == nullptr || ShadowScreenBuffer == nullptr) return;
  UINTN first = DirtyFirstRow;
  UINTN last = DirtyLastRow;
  if (last < first) {
    first = DirtyLastRow;
    last = DirtyFirstRow;
  }
  if (first >= Rows()) return;
  if (last >= Rows()) last = Rows() - 1;

  const UINTN cols = Columns();
  CHAR16 *line = static_cast<CHAR16 *>(AllocPool((cols + 1) * sizeof(CHAR16)));
  if (line == nullptr) {
    PlainFlush(out, first, last);
    return;
  }
  RunWriter writer(out, line);
  for (UINTN row = first; row <= last; ++row) {
    if (CellsEqual(row * cols, cols)) continue;
    FlushRow(writer, row);
  }
  const UINTN from = first * cols;
  const UINTN count = (last - first + 1) * cols;
  for (UINTN i = from; i < from + count; ++i) {
    ShadowScreenBuffer->Attributes[i] = ActiveScreenBuffer->Attributes[i];
    ShadowScreenBuffer->Characters[i] = ActiveScreenBuffer->Characters[i];
  }
  DirtyFirstRow = SCREEN_ROW_NONE;
  DirtyLastRow = SCREEN_ROW_NONE;
  FreeAndClear(&line);
}

EFI_STATUS SelectTextMode() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConsoleOut();
  if (out == nullptr || out->Mode == nullptr) return EFI_NOT_FOUND;
  (VOID)out->Reset(out, FALSE);  // the mode set below gives the answer
  const UINTN maxMode = out->Mode->MaxMode > 0 ? UINTN(out->Mode->MaxMode) : 0;
  UINTN mode = 0;
  for (mode = 0; mode < maxMode; ++mode) {
    UINTN columns = 0;
    UINTN rows = 0;
    if (!EFI_ERROR(out->QueryMode(out, mode, &columns, &rows)) && columns == Columns() && rows == Rows()) break;
  }
  EFI_STATUS status = out->SetMode(out, mode);
  if (EFI_ERROR(status)) {
    ScreenRows = 24;
    ScreenColumns = 80;
    status = out->SetMode(out, 0);
  }
  return status;
}

SCREEN_BUFFER *SaveScreen() {
  if (ActiveScreenBuffer == nullptr) return nullptr;
  SCREEN_BUFFER *copy = static_cast<SCREEN_BUFFER *>(AllocPool(sizeof(SCREEN_BUFFER)));
  if (copy == nullptr) return nullptr;
  *copy = *ActiveScreenBuffer;
  copy->Signature = SCREEN_SAVED_SIGNATURE;
  return copy;
}

VOID RestoreScreen(SCREEN_BUFFER *Saved) {
  if (Saved == nullptr || Saved->Signature != SCREEN_SAVED_SIGNATURE) return;
  if (ActiveScreenBuffer == nullptr || ShadowScreenBuffer == nullptr) return;
  ZeroImage(ShadowScreenBuffer);
  *ActiveScreenBuffer = *Saved;
  ActiveScreenBuffer->Signature = SCREEN_ACTIVE_SIGNATURE;
  MarkAllRowsDirty();
  FlushScreenBuffer();
  FreeAndClear(&Saved);
}
