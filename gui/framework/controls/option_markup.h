// The markup that option texts may carry. The texts come from other drivers'
// HII strings, so nothing here reads past a text's terminating zero: a text
// too short for the markup it begins with is plain text.
//
// Colour prefix, by character position: 0-2 "[:C"; 3, 6, 15 and 24 any
// separator; 4-5 the shown length, two hexadecimal digits; 7-14 the text
// colour and 16-23 the background colour, eight hexadecimal digits each
// (ARGB, most significant first); from 25 the text. A digit is '0'-'9' or
// 'A'-'F'; any other character counts as 0.
//
// Hidden-option marker: '[' at 0, ':' at 1 and ']' at 12. As the third option
// of a three-option vector it is no row of a list; a combo box reads it as a
// status marker: 'N' at 2 for the normal kind (only hidden), anything else
// for the status kind; 4-5 the length of the status text (hexadecimal); 7
// the colour letter ('R' red, anything else white); from 13 the status text,
// at most 128 characters of it.
#pragma once

#include "gui/framework/bound_value.h"

#define OPTION_MARKUP_TEXT_START 25
#define OPTION_MARKER_TEXT_START 13
#define STATUS_TEXT_MAX 128
#define STATUS_COLOUR_RED 0xFFFF0037u
#define STATUS_COLOUR_WHITE 0xFFFFFFFFu

struct OPTION_MARKUP {
  UINT8 Length;  // the given length, cut to the characters the text has from 25 on
  UINT32 TextColour;
  UINT32 BackgroundColour;
  const CHAR16 *Text;  // character 25 of the option text
};

enum : UINT8 { STATUS_MARKER_NONE = 0, STATUS_MARKER_NORMAL = 1, STATUS_MARKER_STATUS = 2 };

struct STATUS_MARKER {
  UINT8 Kind;
  UINT8 Length;  // the given length, at most 128 and cut to the characters the text has from 13 on
  UINT32 Colour;
  const CHAR16 *Text;  // character 13 of the option text
};

// TRUE when Text begins with the colour prefix and holds its whole header
// (25 characters); then *Markup holds the length, the colours and the text.
// FALSE for a null, plain or short text (*Markup is cleared).
BOOLEAN ParseColourMarkup(const CHAR16 *Text, OPTION_MARKUP *Markup);
// TRUE when Text holds '[' at 0, ':' at 1 and ']' at 12.
BOOLEAN IsHiddenOptionMarker(const CHAR16 *Text);
// The kind of the marker Text is (STATUS_MARKER_NONE for any other text),
// with its length, colour and text in *Marker.
UINT8 ParseStatusMarker(const CHAR16 *Text, STATUS_MARKER *Marker);
// TRUE when the vector has exactly three options and the third one's text
// is a hidden-option marker.
BOOLEAN HidesThirdOption(const BOUND_OPTIONS *Options);
// A new zero-terminated heap copy of the first Length characters of Text;
// null when out of memory.
CHAR16 *CopyMarkupText(const CHAR16 *Text, UINTN Length);
