// The option markup of option texts (other drivers' HII strings): the input's
// bytes, two a character (little-endian), are a text in a heap block of
// exactly its length and the terminating zero. Every reading stays inside
// it: what the colour prefix or a marker gives as shown text lies between
// its start and the zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gfx/port/heap.h"
#include "gui/framework/controls/option_markup.h"
#include "platform/platform.h"
#include "support/base_lib.h"
#include "support/tables.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  __builtin_printf("option_markup: %s\n", what);
  std::abort();
}

void CheckInside(const CHAR16 *Text, UINTN Length, const CHAR16 *Shown, UINTN ShownLength, UINTN Start) {
  if (Shown != Text + Start) Fail("the shown text does not start after the header");
  if (Start + ShownLength > Length) Fail("the shown text passes the end of the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  (void)platform;
  UINTN chars = size / 2;
  CHAR16 *text = static_cast<CHAR16 *>(HeapAllocArray(chars + 1, sizeof(CHAR16)));
  if (text == nullptr) return 0;
  for (UINTN i = 0; i < chars; ++i) text[i] = (CHAR16)(data[2 * i] | (data[2 * i + 1] << 8));
  UINTN length = StrLength(text);  // an inner zero ends the text early

  OPTION_MARKUP markup;
  if (ParseColourMarkup(text, &markup)) {
    if (length < OPTION_MARKUP_TEXT_START) Fail("a short text read as a colour prefix");
    CheckInside(text, length, markup.Text, markup.Length, OPTION_MARKUP_TEXT_START);
    CHAR16 *copy = CopyMarkupText(markup.Text, markup.Length);
    if (copy != nullptr && StrLength(copy) != markup.Length) Fail("the copy is not the shown text");
    HeapFree(copy);
  }
  STATUS_MARKER marker;
  UINT8 kind = ParseStatusMarker(text, &marker);
  if ((kind != STATUS_MARKER_NONE) != (IsHiddenOptionMarker(text) != FALSE)) Fail("a marker's kind and the hidden test differ");
  if (kind != STATUS_MARKER_NONE) {
    if (length <= 12) Fail("a short text read as a marker");
    if (marker.Length > STATUS_TEXT_MAX) Fail("a status text longer than 128");
    CheckInside(text, length, marker.Text, marker.Length, OPTION_MARKER_TEXT_START);
  }
  BOUND_OPTION options[3] = {{BOUND_DATA_OPTION, 0, BOUND_TEXT, nullptr}, {BOUND_DATA_OPTION, 0, BOUND_TEXT, text},
                             {BOUND_DATA_OPTION, 0, BOUND_TEXT, text}};
  BOUND_OPTIONS vector = {BOUND_DATA_OPTIONS, 3, options, nullptr};
  if ((HidesThirdOption(&vector) != FALSE) != (kind != STATUS_MARKER_NONE)) Fail("the third option's test differs");
  HeapFree(text);
  return 0;
}
