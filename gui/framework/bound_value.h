// Bound values: the value styles and sub-styles of a control's value, the
// records behind the sub-styles, and the conversions between value bytes and
// display text. Every text and value made here is a new boot-services pool
// buffer that the caller owns (FreeAndClear).
#pragma once

#include "uefi/base.h"

// Value styles.
enum : UINT32 {
  BOUND_UINT8 = 101,
  BOUND_UINT16 = 102,
  BOUND_UINT32 = 103,
  BOUND_UINT64 = 104,
  BOUND_TEXT = 105,
  BOUND_OPTION_TEXT = 106,
  BOUND_BOOLEAN = 107,
  BOUND_DATE = 108,
  BOUND_TIME = 109,
  BOUND_INT8 = 110,
  BOUND_INT16 = 111,
  BOUND_INT32 = 112,
  BOUND_INT64 = 113,
  BOUND_STRING = 114,
  BOUND_PLAIN_TEXT = 115,
  BOUND_TIME_HM = 116,
};

// Sub-styles: what a control's bound value record holds.
enum : UINT32 {
  BOUND_DATA_TEXT_LIMITS = 201,
  BOUND_DATA_OPTIONS = 202,
  BOUND_DATA_OPTION = 203,
  BOUND_DATA_INT8 = 204,
  BOUND_DATA_INT16 = 205,
  BOUND_DATA_INT32 = 206,
  BOUND_DATA_INT64 = 207,
  BOUND_DATA_UINT8 = 208,
  BOUND_DATA_UINT16 = 209,
  BOUND_DATA_UINT32 = 210,
  BOUND_DATA_UINT64 = 211,
};

// Display flags of the numeric conversions.
enum : UINT8 {
  DISPLAY_SIGNED = 0x00,
  DISPLAY_UNSIGNED = 0x10,
  DISPLAY_HEX = 0x20,
};

struct BOUND_TEXT_LIMITS {
  UINT32 SubStyle;  // 201
  UINT16 MinLength;
  UINT16 MaxLength;
};

struct BOUND_OPTION {
  UINT32 SubStyle;  // 203
  UINT8 Flag;
  UINT32 ValueStyle;  // 105
  CHAR16 *Text;       // null when the option has no string
};

// The record owns its option array, the option texts and the title.
struct BOUND_OPTIONS {
  UINT32 SubStyle;  // 202
  UINT8 Count;
  BOUND_OPTION *Options;
  CHAR16 *Title;
};

// The ordered value list that a reorder list is bound with: the option
// values of its rows, top to bottom (or left to right). One heap buffer holds
// the record with its values right behind it, so that the control that owns
// the data frees everything with the record.
struct BOUND_ORDERED_VALUES {
  UINT32 Code;  // 202
  UINT8 Count;
  UINT16 *Values;
};

// A new ordered value list of Count values copied from Values; its length in
// *Length. Null (and 0) when out of memory.
BOUND_ORDERED_VALUES *NewOrderedValues(const UINT16 *Values, UINT8 Count, UINT32 *Length);

template <typename V, typename S>
struct BOUND_LIMITS {
  UINT32 SubStyle;
  V Minimum;
  V Maximum;
  S Step;
  UINT8 DisplayFlag;
};
using BOUND_LIMITS_INT8 = BOUND_LIMITS<INT8, INT8>;
using BOUND_LIMITS_INT16 = BOUND_LIMITS<INT16, INT8>;
using BOUND_LIMITS_INT32 = BOUND_LIMITS<INT32, INT16>;
using BOUND_LIMITS_INT64 = BOUND_LIMITS<INT64, INT32>;
using BOUND_LIMITS_UINT8 = BOUND_LIMITS<UINT8, UINT8>;
using BOUND_LIMITS_UINT16 = BOUND_LIMITS<UINT16, UINT8>;
using BOUND_LIMITS_UINT32 = BOUND_LIMITS<UINT32, UINT16>;
using BOUND_LIMITS_UINT64 = BOUND_LIMITS<UINT64, UINT32>;

// The display text of a value, or null (style outside the table, no memory).
VOID ValueToText(const VOID *Value, CHAR16 **Text, UINT32 ValueStyle, UINT8 DisplayFlag);
// Display text back to value bytes: integers as a new 8-byte value, texts as
// a copy; booleans, dates and times leave *Value as it was; other styles null.
VOID TextToValue(const CHAR16 *Text, VOID **Value, UINT32 ValueStyle, UINT8 DisplayFlag);
VOID IntegerToText(const VOID *Value, CHAR16 **Text, UINT32 ValueStyle, UINT8 DisplayFlag);
VOID TimeToText(const VOID *Value, CHAR16 **Text, UINT32 ValueStyle, BOOLEAN WithoutSeconds);
// Decimal digits of V with '-' when negative; Buffer holds 21 characters.
VOID Int64ToDecimalText(INT64 V, CHAR16 *Buffer);
// TRUE when every character is a hexadecimal digit (an empty text is 0); the
// new 8-byte value is stored in *Value only then.
BOOLEAN HexTextToValue(const CHAR16 *Text, VOID **Value);
// Reads an integer of an integer style (1 and nothing stored otherwise).
UINT64 ReadBoundInteger(const VOID *Value, INT64 *Result, UINT32 ValueStyle);
UINT16 CountValueDigits(const VOID *Value, UINT8 DisplayFlag, UINT32 ValueStyle);
// Releases a bound value record with everything it owns; null is ignored.
VOID FreeBoundData(VOID *Record, UINT32 SubStyle);
