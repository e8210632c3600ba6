#include "gui/framework/bound_value.h"

#include "gfx/port/heap.h"
#include "support/base_lib.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

// Room for the widest text of each template when the fields are not checked:
// "255/255/65535", "255:255:255" and "255:255", with the null.
constexpr UINTN kDateChars = 14;
constexpr UINTN kTimeChars = 12;
constexpr UINTN kTimeHmChars = 8;
constexpr UINTN kIntegerChars = 21;

CHAR16 *CopyText(const CHAR16 *Text) {
  if (Text == nullptr) return nullptr;
  UINTN bytes = (StrLength(Text) + 1) * sizeof(CHAR16);
  CHAR16 *copy = static_cast<CHAR16 *>(AllocZeroPool(bytes));
  if (copy != nullptr) CopyBytes(copy, Text, bytes);
  return copy;
}

BOOLEAN IsIntegerStyle(UINT32 Style) {
  return (Style >= BOUND_UINT8 && Style <= BOUND_UINT64) || (Style >= BOUND_INT8 && Style <= BOUND_INT64);
}

// Digits of an unsigned value least significant first; returns the count.
UINTN ReversedDigits(UINT64 V, UINT32 Base, CHAR16 *Out) {
  UINTN n = 0;
  do {
    UINT32 d = (UINT32)(V % Base);
    Out[n++] = (CHAR16)(d < 10 ? L'0' + d : L'A' + d - 10);
    V /= Base;
  } while (V != 0);
  return n;
}

VOID Reverse(CHAR16 *Text, UINTN Length) {
  for (UINTN i = 0; i < Length / 2; ++i) {
    CHAR16 c = Text[i];
    Text[i] = Text[Length - 1 - i];
    Text[Length - 1 - i] = c;
  }
}

// Decimal reading: blanks skipped, an optional sign, digits up to the first
// other character; no digits read as 0. Overflow wraps.
INT64 ParseDecimal(const CHAR8 *Text) {
  while (*Text == ' ' || *Text == '\t' || *Text == '\n' || *Text == '\r' || *Text == '\v' || *Text == '\f') ++Text;
  BOOLEAN negative = FALSE;
  if (*Text == '+' || *Text == '-') negative = *Text++ == '-';
  UINT64 v = 0;
  while (*Text >= '0' && *Text <= '9') v = v * 10 + (UINT64)(*Text++ - '0');
  return (INT64)(negative ? (UINT64)0 - v : v);
}

INT32 HexDigit(CHAR16 C) {
  if (C >= L'0' && C <= L'9') return C - L'0';
  if (C >= L'A' && C <= L'F') return C - L'A' + 10;
  if (C >= L'a' && C <= L'f') return C - L'a' + 10;
  return -1;
}

}  // namespace

UINT64 ReadBoundInteger(const VOID *Value, INT64 *Result, UINT32 ValueStyle) {
  const UINT8 *b = static_cast<const UINT8 *>(Value);
  INT64 v;
  switch (ValueStyle) {
    case BOUND_UINT8: v = b[0]; break;
    case BOUND_UINT16: v = ReadU16(b); break;
    case BOUND_UINT32: v = ReadU32(b); break;
    case BOUND_UINT64:
    case BOUND_INT64: v = (INT64)ReadU64(b); break;
    case BOUND_INT8: v = (INT8)b[0]; break;
    case BOUND_INT16: v = (INT16)ReadU16(b); break;
    case BOUND_INT32: v = (INT32)ReadU32(b); break;
    default: return 1;
  }
  *Result = v;
  return (UINT64)v;
}

VOID Int64ToDecimalText(INT64 V, CHAR16 *Buffer) {
  // The magnitude in unsigned arithmetic, so the most negative value too.
  UINT64 magnitude = V < 0 ? (UINT64)0 - (UINT64)V : (UINT64)V;
  UINTN n = ReversedDigits(magnitude, 10, Buffer);
  if (V < 0) Buffer[n++] = L'-';
  Buffer[n] = 0;
  Reverse(Buffer, n);
}

VOID IntegerToText(const VOID *Value, CHAR16 **Text, UINT32 ValueStyle, UINT8 DisplayFlag) {
  *Text = nullptr;
  if (Value == nullptr || !IsIntegerStyle(ValueStyle)) return;
  INT64 v = 0;
  ReadBoundInteger(Value, &v, ValueStyle);
  CHAR16 *buffer = static_cast<CHAR16 *>(AllocZeroPool(kIntegerChars * sizeof(CHAR16)));
  if (buffer == nullptr) return;
  if (DisplayFlag == DISPLAY_HEX) {
    FormatText(buffer, kIntegerChars, u"%lX", (UINT64)v);
  } else if (DisplayFlag == DISPLAY_SIGNED) {
    Int64ToDecimalText(v, buffer);
  } else if (DisplayFlag == DISPLAY_UNSIGNED) {
    UINTN n = ReversedDigits((UINT64)v, 10, buffer);
    buffer[n] = 0;
    Reverse(buffer, n);
  }
  *Text = buffer;
}

VOID TimeToText(const VOID *Value, CHAR16 **Text, UINT32 ValueStyle, BOOLEAN WithoutSeconds) {
  *Text = nullptr;
  if (Value == nullptr) return;
  const UINT8 *t = static_cast<const UINT8 *>(Value);  // EFI_TIME: hour, minute, second at 4, 5, 6
  UINTN chars = WithoutSeconds ? kTimeHmChars : kTimeChars;
  CHAR16 *buffer = static_cast<CHAR16 *>(AllocZeroPool(chars * sizeof(CHAR16)));
  if (buffer == nullptr) return;
  if (WithoutSeconds)
    FormatText(buffer, chars, u"%02d:%02d", (INT32)t[4], (INT32)t[5]);
  else
    FormatText(buffer, chars, u"%02d:%02d:%02d", (INT32)t[4], (INT32)t[5], (INT32)t[6]);
  *Text = buffer;
}

VOID ValueToText(const VOID *Value, CHAR16 **Text, UINT32 ValueStyle, UINT8 DisplayFlag) {
  *Text = nullptr;
  if (Value == nullptr) return;
  switch (ValueStyle) {
    case BOUND_TEXT:
    case BOUND_OPTION_TEXT:
    case BOUND_STRING:
    case BOUND_PLAIN_TEXT:
      *Text = CopyText(static_cast<const CHAR16 *>(Value));
      return;
    case BOUND_BOOLEAN: {
      CHAR16 *b = static_cast<CHAR16 *>(AllocZeroPool(4));
      if (b != nullptr) b[0] = *static_cast<const UINT8 *>(Value) != 0 ? L'1' : L'0';
      *Text = b;
      return;
    }
    case BOUND_DATE: {
      const UINT8 *d = static_cast<const UINT8 *>(Value);
      UINT16 year = ReadU16(d);
      CHAR16 *b = static_cast<CHAR16 *>(AllocZeroPool(kDateChars * sizeof(CHAR16)));
      if (b != nullptr) FormatText(b, kDateChars, u"%02d/%02d/%04d", (INT32)d[2], (INT32)d[3], (INT32)year);
      *Text = b;
      return;
    }
    case BOUND_TIME: TimeToText(Value, Text, ValueStyle, FALSE); return;
    case BOUND_TIME_HM: TimeToText(Value, Text, ValueStyle, TRUE); return;
    default:
      if (IsIntegerStyle(ValueStyle)) IntegerToText(Value, Text, ValueStyle, DisplayFlag);
      return;
  }
}

BOOLEAN HexTextToValue(const CHAR16 *Text, VOID **Value) {
  UINT64 *buffer = static_cast<UINT64 *>(AllocZeroPool(sizeof(UINT64)));
  if (buffer == nullptr) return FALSE;
  UINTN length = StrLength(Text);
  UINT64 v = 0;
  for (UINTN i = 0; i < length; ++i) {
    INT32 d = HexDigit(Text[length - 1 - i]);
    if (d < 0) {
      FreeAndClear(&buffer);
      return FALSE;
    }
    // Digits beyond the 16th would shift out of 64 bits: they are dropped.
    if (i < 16) v |= (UINT64)d << (4 * i);
  }
  *buffer = v;
  *Value = buffer;
  return TRUE;
}

VOID TextToValue(const CHAR16 *Text, VOID **Value, UINT32 ValueStyle, UINT8 DisplayFlag) {
  if (Text == nullptr) {
    *Value = nullptr;
    return;
  }
  if (ValueStyle == BOUND_BOOLEAN || ValueStyle == BOUND_DATE || ValueStyle == BOUND_TIME) return;
  if (ValueStyle == BOUND_TEXT || ValueStyle == BOUND_OPTION_TEXT || ValueStyle == BOUND_STRING) {
    *Value = CopyText(Text);
    return;
  }
  if (!IsIntegerStyle(ValueStyle)) {
    *Value = nullptr;
    return;
  }
  UINTN length = StrLength(Text);
  CHAR8 *narrow = static_cast<CHAR8 *>(AllocZeroPool(length + 1));
  if (narrow == nullptr) {
    *Value = nullptr;
    return;
  }
  for (UINTN i = 0; i <= length; ++i) narrow[i] = (CHAR8)(Text[i] & 0xFF);
  VOID *hex = nullptr;
  BOOLEAN isHex = HexTextToValue(Text, &hex);
  if (!isHex && DisplayFlag == DISPLAY_HEX) {
    *Value = nullptr;
  } else if (DisplayFlag == DISPLAY_SIGNED || DisplayFlag == DISPLAY_UNSIGNED) {
    INT64 *v = static_cast<INT64 *>(AllocZeroPool(sizeof(INT64)));
    if (v != nullptr) *v = ParseDecimal(narrow);
    *Value = v;
  } else if (isHex) {
    *Value = hex;
    hex = nullptr;
  }
  FreeAndClear(&hex);
  FreeAndClear(&narrow);
}

UINT16 CountValueDigits(const VOID *Value, UINT8 DisplayFlag, UINT32 ValueStyle) {
  INT64 v = 0;
  if (Value == nullptr || !IsIntegerStyle(ValueStyle)) return 0;
  ReadBoundInteger(Value, &v, ValueStyle);
  if (v == 0) return 0;
  CHAR16 digits[24];
  switch (DisplayFlag) {
    case DISPLAY_SIGNED: {
      UINT64 magnitude = v < 0 ? (UINT64)0 - (UINT64)v : (UINT64)v;
      return (UINT16)(ReversedDigits(magnitude, 10, digits) + (v < 0 ? 1 : 0));
    }
    case DISPLAY_UNSIGNED: return (UINT16)ReversedDigits((UINT64)v, 10, digits);
    case DISPLAY_HEX: return (UINT16)ReversedDigits((UINT64)v, 16, digits);
    default: return 0;
  }
}

VOID FreeBoundData(VOID *Record, UINT32 SubStyle) {
  if (Record == nullptr) return;
  switch (SubStyle) {
    case BOUND_DATA_OPTIONS: {
      BOUND_OPTIONS *options = static_cast<BOUND_OPTIONS *>(Record);
      if (options->Options != nullptr) {
        for (UINT32 i = 0; i < options->Count; ++i) FreeAndClear(&options->Options[i].Text);
        FreeAndClear(&options->Options);
      }
      FreeAndClear(&options->Title);
      FreeAndClear(&Record);
      return;
    }
    case BOUND_DATA_TEXT_LIMITS:
    case BOUND_DATA_INT8:
    case BOUND_DATA_INT16:
    case BOUND_DATA_INT32:
    case BOUND_DATA_INT64:
    case BOUND_DATA_UINT8:
    case BOUND_DATA_UINT16:
    case BOUND_DATA_UINT32:
    case BOUND_DATA_UINT64:
      FreeAndClear(&Record);
      return;
    default:
      // An unknown record's layout is not known: it is left alone.
      return;
  }
}

BOUND_ORDERED_VALUES *NewOrderedValues(const UINT16 *Values, UINT8 Count, UINT32 *Length) {
  if (Length != nullptr) *Length = 0;
  const UINTN size = sizeof(BOUND_ORDERED_VALUES) + (UINTN)Count * sizeof(UINT16);
  auto *list = static_cast<BOUND_ORDERED_VALUES *>(HeapAllocZero(size));
  if (list == nullptr) return nullptr;
  list->Code = BOUND_DATA_OPTIONS;
  list->Count = Count;
  list->Values = reinterpret_cast<UINT16 *>(list + 1);
  for (UINT8 i = 0; i < Count && Values != nullptr; ++i) list->Values[i] = Values[i];
  if (Length != nullptr) *Length = (UINT32)size;
  return list;
}
