// String, number and timer helpers of the text presentation.
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "engine/screen_internal.h"
#include "support/debug_trace.h"
#include "support/pool.h"

using namespace screen_detail;

namespace {

// The width of one character in cells.
UINTN CharCellsOf(CHAR16 c) {
  const CHAR16 one[2] = {c, 0};
  return DisplayCells(one);
}

BOOLEAN StartsColorEscape(const CHAR16 *p) {
  if (p[0] == 0x1B && p[1] == u'[') return TRUE;
  return p[0] == u'\\' && p[1] == u'x' && p[2] == u'1' && p[3] == u'b' && p[4] == u'[';
}

}  // namespace

UINT16 CharsInWidth(const CHAR16 *String, UINTN Width) {
  if (String == nullptr) return 0;
  UINTN used = 0;
  UINT16 count = 0;
  for (const CHAR16 *p = String; *p != 0 && count < 0xFFFF; ++p) {
    used += CharCellsOf(*p);
    if (used > Width) break;
    ++count;
  }
  return count;
}

BOOLEAN IsWideChar(CHAR16 Character) {
  const CHAR16 one[2] = {Character, 0};
  return GetStringDisplayWidth(one) == 2 * DISPLAY_WIDTH_UNIT;
}

UINT64 StrToNumber(const CHAR16 *String, UINTN Base) {
  if (String == nullptr) return 0;
  UINT64 value = 0;
  const CHAR16 *p = String;
  switch (Base) {
    case 10:
      for (; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + UINT64(*p - u'0');
      return value;
    case 16:
      for (;; ++p) {
        UINT64 digit;
        if (*p >= u'0' && *p <= u'9') {
          digit = UINT64(*p - u'0');
        } else if (*p >= u'a' && *p <= u'f') {
          digit = UINT64(*p - u'a' + 10);
        } else if (*p >= u'A' && *p <= u'F') {
          digit = UINT64(*p - u'A' + 10);
        } else {
          return value;
        }
        value = value * 16 + digit;
      }
    case 32: {
      const BOOLEAN negative = *p == u'-';
      if (negative) ++p;
      for (; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + UINT64(*p - u'0');
      return negative ? UINT64(0) - value : value;
    }
    default:
      return 0;
  }
}

CHAR16 *FormatTwoDigits(UINTN Number, CHAR16 *Buffer) {
  if (Buffer == nullptr) return nullptr;
  // The buffer holds two digits: larger numbers keep their last two.
  Number %= 100;
  Buffer[0] = CHAR16(u'0' + Number / 10);
  Buffer[1] = CHAR16(u'0' + Number % 10);
  Buffer[2] = 0;
  return Buffer;
}

CHAR16 *StrDuplicate(const CHAR16 *String) {
  if (String == nullptr) return nullptr;
  const UINTN length = StrLength(String);
  CHAR16 *copy = static_cast<CHAR16 *>(AllocPool((length + 1) * sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  CopyChars(copy, String, length + 1);
  return copy;
}

CHAR8 *AsciiStrDuplicate(const CHAR8 *String) {
  if (String == nullptr) return nullptr;
  const UINTN length = AsciiStrLength(String);
  CHAR8 *copy = static_cast<CHAR8 *>(AllocPool(length + 1));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i <= length; ++i) copy[i] = String[i];
  return copy;
}

CHAR16 *AsciiToUnicodeDup(const CHAR8 *String) {
  if (String == nullptr) return nullptr;
  const UINTN length = AsciiStrLength(String);
  CHAR16 *copy = static_cast<CHAR16 *>(AllocPool((length + 1) * sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i <= length; ++i) copy[i] = CHAR16(UINT8(String[i]));
  return copy;
}

CHAR8 *UnicodeToAsciiDup(const CHAR16 *String) {
  if (String == nullptr) return nullptr;
  const UINTN length = StrLength(String);
  CHAR8 *copy = static_cast<CHAR8 *>(AllocPool(length + 1));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i <= length; ++i) copy[i] = CHAR8(String[i] & 0xFF);
  return copy;
}

CHAR16 *StripColorEscapes(const CHAR16 *String) {
  CHAR16 *copy = StrDuplicate(String);
  if (copy == nullptr) return nullptr;
  UINTN out = 0;
  for (UINTN in = 0; copy[in] != 0;) {
    if (StartsColorEscape(&copy[in])) {
      // Up to and including the next 'm', or to the end without one.
      while (copy[in] != 0 && copy[in] != u'm') ++in;
      if (copy[in] == u'm') ++in;
      continue;
    }
    copy[out++] = copy[in++];
  }
  copy[out] = 0;
  return copy;
}

UINT16 NewStringAllLanguages(EFI_HII_HANDLE Handle, const CHAR16 *String) {
  if (LanguageList == nullptr || LanguageCount == 0) return INVALID_STRING_TOKEN;
  const UINT16 first = SetHiiString(Handle, 0, LanguageList[0].UnicodeCode, String);
  if (first == INVALID_STRING_TOKEN) return INVALID_STRING_TOKEN;
  UINT16 token = first;
  UINTN addedIn = 0;
  // A language that refuses the token gets the string as a new one, and the
  // new token is set everywhere again. Each restart moves to another language
  // at most once per language, so the restarts are bounded.
  for (UINTN restarts = 0; restarts <= LanguageCount; ++restarts) {
    BOOLEAN restart = FALSE;
    for (UINTN i = 0; i < LanguageCount; ++i) {
      if (i == addedIn) continue;
      if (SetHiiString(Handle, token, LanguageList[i].UnicodeCode, String) != INVALID_STRING_TOKEN) continue;
      const UINT16 added = SetHiiString(Handle, 0, LanguageList[i].UnicodeCode, String);
      // Refused both ways: the token that holds the text so far comes back.
      if (added == INVALID_STRING_TOKEN) return token;
      // The token given up must not keep the text: it may be a password.
      ResetStringAllLanguages(Handle, token);
      token = added;
      addedIn = i;
      restart = TRUE;
      break;
    }
    if (!restart) return token;
  }
  return token;
}

EFI_STATUS CreateTimerEvent(EFI_EVENT *Event, EFI_EVENT_NOTIFY Notify, VOID *Context, EFI_TIMER_DELAY TimerType, UINT64 TriggerTime,
                            EFI_TPL Tpl) {
  if (Event == nullptr) return EFI_INVALID_PARAMETER;
  if (gEngineBS == nullptr) return EFI_NOT_READY;
  const UINT32 type = EVT_TIMER | (Notify != nullptr ? EVT_NOTIFY_SIGNAL : 0);
  EFI_STATUS status = gEngineBS->CreateEvent(type, Tpl, Notify, Context, Event);
  if (EFI_ERROR(status)) return status;
  status = gEngineBS->SetTimer(*Event, TimerType, TriggerTime);
  if (EFI_ERROR(status)) {
    TraceFailure("CloseEvent", gEngineBS->CloseEvent(*Event));
    *Event = nullptr;
  }
  return status;
}

VOID CloseTimerEvent(EFI_EVENT *Event) {
  if (Event == nullptr || *Event == nullptr || gEngineBS == nullptr) return;
  TraceFailure("CloseEvent", gEngineBS->CloseEvent(*Event));
  *Event = nullptr;
}
