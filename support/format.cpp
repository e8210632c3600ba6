#include "support/format.h"

namespace {

constexpr UINTN kBadArguments = ~static_cast<UINTN>(0);

// The output under its size limit. A size of 0 never fills.
struct Output {
  CHAR16 *buffer;
  UINTN size;
  UINTN count;

  BOOLEAN Full() const { return size != 0 && count + 1 >= size; }
  // The room left for a nested formatter, null included (0: no limit).
  UINTN Room() const { return size == 0 ? 0 : size - count; }
  VOID Put(CHAR16 c) {
    if (!Full()) buffer[count++] = c;
  }
  VOID PutAscii(const CHAR8 *text) {
    while (*text != 0 && !Full()) Put(static_cast<UINT8>(*text++));
  }
};

// One row of the status-name table, indexed by the code (a gap is null).
template <UINTN N>
const CHAR8 *NameInRow(const CHAR8 *const (&names)[N], UINT64 code) {
  return code < N ? names[code] : nullptr;
}

CHAR16 ToUpper(CHAR16 c) { return c >= u'a' && c <= u'z' ? static_cast<CHAR16>(c - u'a' + u'A') : c; }

// Formats into the room left, as a conversion made of other conversions.
UINTN PutNested(Output &out, const CHAR16 *format, ...) {
  va_list args;
  va_start(args, format);
  UINTN n = FormatTextV(out.buffer + out.count, out.Room(), format, args);
  va_end(args);
  out.count += n;
  return n;
}

VOID PutNumber(Output &out, INT64 value, UINTN base, BOOLEAN is64, BOOLEAN upper, INT32 width, CHAR16 fill) {
  CHAR8 digits[24];
  const CHAR8 *last = UintToReversedDigits(value, digits, base, is64);
  for (INT64 length = last - digits + 1; length < width && !out.Full(); ++length) out.Put(fill);
  for (const CHAR8 *d = last; d >= digits; --d) out.Put(upper ? ToUpper(static_cast<CHAR16>(*d)) : static_cast<CHAR16>(*d));
}

VOID PutGuid(Output &out, const EFI_GUID *guid, BOOLEAN upper) {
  if (guid == nullptr) {
    out.PutAscii("(null)");
    return;
  }
  UINTN start = out.count;
  PutNested(out, u"%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid->Data1, guid->Data2, guid->Data3, guid->Data4[0],
            guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
  if (upper)
    for (UINTN i = start; i < out.count; ++i) out.buffer[i] = ToUpper(out.buffer[i]);
}

VOID PutStatus(Output &out, EFI_STATUS status) {
  const CHAR8 *name = StatusCodeName(status);
  if (name != nullptr)
    PutNested(out, u"%S", name);
  else
    PutNested(out, u"%S(%X)", "Status Code", static_cast<UINT32>(status));
}

}  // namespace

UINTN FormatText(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, ...) {
  va_list args;
  va_start(args, Format);
  UINTN n = FormatTextV(Buffer, Size, Format, args);
  va_end(args);
  return n;
}

UINTN FormatTextUnsized(CHAR16 *Buffer, const CHAR16 *Format, ...) {
  va_list args;
  va_start(args, Format);
  UINTN n = FormatTextV(Buffer, 0, Format, args);
  va_end(args);
  return n;
}

UINTN FormatTextV(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, va_list Arguments) {
  if (Buffer == nullptr || Format == nullptr) return kBadArguments;
  if (Size == 1) {
    Buffer[0] = 0;
    return 0;
  }
  va_list args;
  va_copy(args, Arguments);
  Output out{Buffer, Size, 0};
  const CHAR16 *p = Format;
  while (*p != 0 && !out.Full()) {
    if (*p != u'%') {
      out.Put(*p++);
      continue;
    }
    ++p;
    if (*p == u'%') {
      out.Put(u'%');
      ++p;
      continue;
    }
    CHAR16 fill = u' ';
    if (*p == u'0') {
      fill = u'0';
      ++p;
    }
    INT32 width = 0;
    if (*p == u'*') {
      width = va_arg(args, int);
      ++p;
    } else {
      width = ParseFieldWidth(p, &p);
    }
    BOOLEAN is64 = FALSE;
    if (*p == u'l') {
      is64 = TRUE;
      ++p;
    }
    const CHAR16 conversion = *p;
    if (conversion == 0) break;  // a conversion cut short by the end of the format
    ++p;
    switch (conversion) {
      case u's': {
        const CHAR16 *text = va_arg(args, const CHAR16 *);
        if (text == nullptr) {
          out.PutAscii("(null)");
          break;
        }
        while (*text != 0 && !out.Full()) out.Put(*text++);
        break;
      }
      case u'S':
      case u'a': {
        const CHAR8 *text = va_arg(args, const CHAR8 *);
        out.PutAscii(text != nullptr ? text : "(null)");
        break;
      }
      case u'c':
        out.Put(static_cast<CHAR16>(va_arg(args, int) & 0xFFFF));
        break;
      case u'g':
      case u'G':
        PutGuid(out, va_arg(args, const EFI_GUID *), conversion == u'G');
        break;
      case u'r':
        PutStatus(out, static_cast<EFI_STATUS>(va_arg(args, UINTN)));
        break;
      case u'd':
      case u'i': {
        INT64 value = is64 ? va_arg(args, INT64) : static_cast<INT64>(va_arg(args, int));
        PutNumber(out, value, 10, is64, FALSE, width, fill);
        break;
      }
      case u'x':
      case u'X': {
        INT64 value = is64 ? static_cast<INT64>(va_arg(args, UINT64)) : static_cast<INT64>(va_arg(args, unsigned int));
        PutNumber(out, value, 16, is64, conversion == u'X', width, fill);
        break;
      }
      case u'p':
        PutNumber(out, static_cast<INT64>(va_arg(args, UINT64)), 16, TRUE, TRUE, width, fill);
        break;
      default:
        out.Put(conversion);
        break;
    }
  }
  va_end(args);
  Buffer[out.count] = 0;
  return out.count;
}

const CHAR8 *StatusCodeName(EFI_STATUS Status) {
  static const CHAR8 *const kErrors[] = {
      nullptr,
      "EFI_LOAD_ERROR",
      "EFI_INVALID_PARAMETER",
      "EFI_UNSUPPORTED",
      "EFI_BAD_BUFFER_SIZE",
      "EFI_BUFFER_TOO_SMALL",
      "EFI_NOT_READY",
      "EFI_DEVICE_ERROR",
      "EFI_WRITE_PROTECTED",
      "EFI_OUT_OF_RESOURCES",
      "EFI_VOLUME_CORRUPTED",
      "EFI_VOLUME_FULL",
      "EFI_NO_MEDIA",
      "EFI_MEDIA_CHANGED",
      "EFI_NOT_FOUND",
      "EFI_ACCESS_DENIED",
      "EFI_NO_RESPONSE",
      "EFI_NO_MAPPING",
      "EFI_TIMEOUT",
      "EFI_NOT_STARTED",
      "EFI_ALREADY_STARTED",
      "EFI_ABORTED",
      "EFI_ICMP_ERROR",
      "EFI_TFTP_ERROR",
      "EFI_PROTOCOL_ERROR",
      "EFI_INCOMPATIBLE_VERSION",
      "EFI_SECURITY_VIOLATION",
      "EFI_CRC_ERROR",
      "EFI_END_OF_MEDIA",
      "EFI_UNDEFINED_29",
      "EFI_UNDEFINED_30",
  };
  static const CHAR8 *const kWarnings[] = {
      nullptr, "EFI_WARN_UNKNOWN_GLYPH", "EFI_WARN_DELETE_FAILURE", "EFI_WARN_WRITE_FAILURE", "EFI_WARN_BUFFER_TOO_SMALL",
  };
  static const CHAR8 *const kInterruptWarnings[] = {"EFI_WARN_INTERRUPT_SOURCE_PENDING", "EFI_WARN_INTERRUPT_SOURCE_QUIESCED"};
  static const CHAR8 *const kInterruptErrors[] = {"EFI_INTERRUPT_PENDING", "EFI_REQUEST_UNLOAD_IMAGE", "EFI_NOT_AVAILABLE_YET"};
  static const CHAR8 *const kDatabaseErrors[] = {nullptr, "EFI_DBE_EOF", "EFI_DBE_BOF"};

  if (Status == EFI_SUCCESS) return "EFI_SUCCESS";
  constexpr UINT64 kBit62 = 1ULL << 62;
  constexpr UINT64 kBit61 = 1ULL << 61;
  const UINT64 code = Status & ~(MAX_BIT | kBit62 | kBit61);
  const CHAR8 *name;
  if ((Status & MAX_BIT) == 0)
    name = (Status & kBit61) != 0 ? NameInRow(kInterruptWarnings, code) : NameInRow(kWarnings, code);
  else if ((Status & kBit61) != 0)
    name = NameInRow(kInterruptErrors, code);
  else if ((Status & kBit62) != 0)
    name = NameInRow(kDatabaseErrors, code);
  else
    name = NameInRow(kErrors, code);
  return name;
}

CHAR8 *UintToReversedDigits(INT64 Value, CHAR8 *Buffer, UINTN Base, BOOLEAN Is64) {
  const UINT64 base = Base == 16 ? 16 : 10;
  UINT64 magnitude;
  if (Value >= 0)
    magnitude = static_cast<UINT64>(Value);
  else if (base == 10)
    magnitude = 0 - static_cast<UINT64>(Value);  // also right for the most negative value
  else
    magnitude = Is64 ? static_cast<UINT64>(Value) : static_cast<UINT32>(Value);
  CHAR8 *p = Buffer;
  do {
    UINT64 digit = magnitude % base;
    *p++ = static_cast<CHAR8>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= base;
  } while (magnitude != 0);
  if (base == 10 && Value < 0) *p++ = '-';
  *p = 0;
  return p - 1;
}

INT32 ParseFieldWidth(const CHAR16 *Position, const CHAR16 **End) {
  const CHAR16 *p = Position;
  while (*p == u' ' || *p == u'\t') ++p;
  BOOLEAN negative = FALSE;
  INT64 magnitude = 0;
  if (*p != 0) {
    if (*p == u'-') {
      negative = TRUE;
      ++p;
    } else if (*p == u'+') {
      ++p;
    }
    constexpr INT64 kCap = 2147483648LL;
    for (;; ++p) {
      const UINT8 low = static_cast<UINT8>(*p & 0xFF);
      if (low < '0' || low > '9') break;
      magnitude = magnitude * 10 + (low - '0');
      if (magnitude > kCap) magnitude = kCap;
    }
  }
  if (End != nullptr) *End = p;
  if (negative) return static_cast<INT32>(-magnitude);
  return static_cast<INT32>(magnitude > 2147483647LL ? 2147483647LL : magnitude);
}
