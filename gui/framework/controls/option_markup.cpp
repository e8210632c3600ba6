#include "gui/framework/controls/option_markup.h"

#include "gfx/port/heap.h"
#include "support/base_lib.h"

namespace {

UINT32 MarkupDigit(CHAR16 C) {
  if (C >= u'0' && C <= u'9') return (UINT32)(C - u'0');
  if (C >= u'A' && C <= u'F') return (UINT32)(C - u'A' + 10);
  return 0;
}

// Count digits from Text[At], most significant first (the caller has checked
// that they lie before the terminating zero).
UINT32 MarkupNumber(const CHAR16 *Text, UINTN At, UINTN Count) {
  UINT32 v = 0;
  for (UINTN i = 0; i < Count; ++i) v = (v << 4) | MarkupDigit(Text[At + i]);
  return v;
}

}  // namespace

BOOLEAN ParseColourMarkup(const CHAR16 *Text, OPTION_MARKUP *Markup) {
  if (Markup == nullptr) return FALSE;
  ZeroBytes(Markup, sizeof(*Markup));
  if (StrLengthMax(Text, OPTION_MARKUP_TEXT_START) < OPTION_MARKUP_TEXT_START) return FALSE;
  if (Text[0] != u'[' || Text[1] != u':' || Text[2] != u'C') return FALSE;
  UINT32 length = MarkupNumber(Text, 4, 2);
  Markup->TextColour = MarkupNumber(Text, 7, 8);
  Markup->BackgroundColour = MarkupNumber(Text, 16, 8);
  Markup->Text = Text + OPTION_MARKUP_TEXT_START;
  Markup->Length = (UINT8)StrLengthMax(Markup->Text, length);
  return TRUE;
}

BOOLEAN IsHiddenOptionMarker(const CHAR16 *Text) {
  if (StrLengthMax(Text, OPTION_MARKER_TEXT_START) < OPTION_MARKER_TEXT_START) return FALSE;
  return Text[0] == u'[' && Text[1] == u':' && Text[12] == u']';
}

UINT8 ParseStatusMarker(const CHAR16 *Text, STATUS_MARKER *Marker) {
  if (Marker == nullptr) return STATUS_MARKER_NONE;
  ZeroBytes(Marker, sizeof(*Marker));
  if (!IsHiddenOptionMarker(Text)) return STATUS_MARKER_NONE;
  Marker->Kind = Text[2] == u'N' ? STATUS_MARKER_NORMAL : STATUS_MARKER_STATUS;
  UINT32 length = MarkupNumber(Text, 4, 2);
  if (length > STATUS_TEXT_MAX) length = STATUS_TEXT_MAX;
  Marker->Colour = Text[7] == u'R' ? STATUS_COLOUR_RED : STATUS_COLOUR_WHITE;
  Marker->Text = Text + OPTION_MARKER_TEXT_START;
  Marker->Length = (UINT8)StrLengthMax(Marker->Text, length);
  return Marker->Kind;
}

BOOLEAN HidesThirdOption(const BOUND_OPTIONS *Options) {
  return Options != nullptr && Options->Count == 3 && Options->Options != nullptr &&
         IsHiddenOptionMarker(Options->Options[2].Text);
}

CHAR16 *CopyMarkupText(const CHAR16 *Text, UINTN Length) {
  CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocArray(Length + 1, sizeof(CHAR16)));
  if (copy != nullptr && Length != 0) CopyBytes(copy, Text, Length * sizeof(CHAR16));
  return copy;
}
