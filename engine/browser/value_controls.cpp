#include "engine/browser/value_controls.h"

#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/screen.h"
#include "support/pool.h"

UINT8 TextValueColumn() { return ScreenColumns >= 100 ? 37 : 24; }

CHAR16 *ControlPromptText(const BROWSER_CONTROL *Control) {
  const auto *op = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Control->Control.Opcode));
  if (op == nullptr) return nullptr;
  return GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Control->Control.HiiHandle)), GetIfrPrompt(op), nullptr);
}

VOID DrawControlPrompt(UINTN Column, UINTN Row, UINTN Cells, UINTN Height, const CHAR16 *Prompt, UINT8 Attribute) {
  if (Cells == 0) return;
  CHAR16 *line = static_cast<CHAR16 *>(AllocPool((Cells + 1) * sizeof(CHAR16)));
  if (line == nullptr) return;
  const UINTN rows = Height < 2 ? 1 : Height;
  for (UINTN i = 0; i < Cells; ++i) line[i] = u' ';
  line[Cells] = 0;
  for (UINTN r = 0; r < rows; ++r) DrawString(Column, Row + r, line, Attribute);
  if (Prompt != nullptr && Height < 2) {
    UINTN n = CharsInWidth(Prompt, Cells);
    for (UINTN i = 0; i < n; ++i) line[i] = Prompt[i];
    line[n] = 0;
    DrawString(Column, Row, line, Attribute);
  } else if (Prompt != nullptr) {
    DrawLines(Column, Row, Cells, Height, Prompt, Attribute);
  }
  FreeAndClear(&line);
}

VOID ReportToOwner(BROWSER_CONTROL *Control, CALLBACK_RECORD *Record) {
  BROWSER_OBJECT &o = Control->Object;
  if (o.Callback != nullptr) o.Callback(o.Owner, Control, Record);
}

CALLBACK_RECORD ValueRecord(const BROWSER_CONTROL *Control, UINT32 Size, VOID *Value) {
  CALLBACK_RECORD record = {};
  record.Kind = CALLBACK_VALUE;
  record.Size = sizeof(CALLBACK_RECORD);
  const auto *op = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Control->Control.Opcode));
  record.Value.VariableIndex = Control->Control.VariableIndex;
  record.Value.Offset = op != nullptr ? GetIfrVarOffset(op) : 0;
  record.Value.Size = Size;
  record.Value.Value = Value;
  return record;
}
