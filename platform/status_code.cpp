/*
 * Routes status codes to the one live recorder and keeps each as a self-contained report. The
 * constructor claims the process-wide pointer and puts ReportFn in the protocol, whose calls then
 * reach Report through that pointer; the destructor gives the pointer up. Report copies the
 * payload out of the caller's memory, so OfType and DebugTexts can filter the list after the call
 * has returned.
 */
#include "platform/status_code.h"

#include <cstring>

namespace host {

namespace {

StatusCodeRecorder *g_current = nullptr;

EFI_STATUS EFIAPI ReportFn(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                           const EFI_GUID *caller_id, EFI_STATUS_CODE_DATA *data) {
  if (g_current == nullptr) throw std::logic_error("ReportStatusCode was called with no StatusCodeRecorder alive");
  return g_current->Report(type, value, instance, caller_id, data);
}

// The string record that follows the data header of string status codes:
// a 32-bit string type (0 ASCII, 1 UCS-2, 2 HII token) and a pointer.
struct StringData {
  EFI_STATUS_CODE_DATA header;
  UINT32 string_type;
  const CHAR8 *ascii;
};
constexpr UINT32 kStringAscii = 0;
// Longest debug text read through the record's pointer.
constexpr size_t kMaxText = 64 * 1024;

}  // namespace

StatusCodeRecorder *StatusCodeRecorder::Current() { return g_current; }

StatusCodeRecorder::StatusCodeRecorder() {
  // Throwing before the assignment leaves the first recorder's claim intact, since no destructor
  // runs for an object whose constructor threw.
  if (g_current != nullptr) throw std::logic_error("only one StatusCodeRecorder may exist at a time");
  g_current = this;
  protocol_.ReportStatusCode = ReportFn;
}

StatusCodeRecorder::~StatusCodeRecorder() {
  if (g_current == this) g_current = nullptr;
}

EFI_STATUS StatusCodeRecorder::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return install_.Install(bs, handle, {{&EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, Protocol()}});
}

EFI_STATUS StatusCodeRecorder::Report(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                      const EFI_GUID *caller_id, const EFI_STATUS_CODE_DATA *data) {
  StatusCodeReport r{type, value, instance};
  if (caller_id != nullptr) r.caller_id = *caller_id;
  if (data != nullptr) {
    r.has_data = true;
    r.data_type = data->Type;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data) + data->HeaderSize;
    r.data.assign(bytes, bytes + data->Size);
    // The record is read as a StringData only when the payload can hold the string type and the
    // pointer: with a 20-byte header and 8-byte pointers the struct takes 32 bytes, so Size must
    // be at least 12.
    if (GuidEquals(data->Type, EFI_STATUS_CODE_DATA_TYPE_STRING_GUID) && data->HeaderSize == sizeof(EFI_STATUS_CODE_DATA) &&
        data->Size >= sizeof(StringData) - sizeof(EFI_STATUS_CODE_DATA)) {
      StringData s;
      std::memcpy(&s, data, sizeof s);
      // Other string types leave text unset; strnlen bounds the read when the text has no
      // terminator.
      if (s.string_type == kStringAscii && s.ascii != nullptr) r.text = std::string(s.ascii, strnlen(s.ascii, kMaxText));
    }
  }
  reports_.push_back(std::move(r));
  return EFI_SUCCESS;
}

std::vector<StatusCodeReport> StatusCodeRecorder::OfType(EFI_STATUS_CODE_TYPE type) const {
  std::vector<StatusCodeReport> out;
  for (const auto &r : reports_)
    if ((r.type & EFI_STATUS_CODE_TYPE_MASK) == type) out.push_back(r);
  return out;
}

std::vector<std::string> StatusCodeRecorder::DebugTexts() const {
  std::vector<std::string> out;
  for (const auto &r : reports_)
    if ((r.type & EFI_STATUS_CODE_TYPE_MASK) == EFI_DEBUG_CODE && r.text) out.push_back(*r.text);
  return out;
}

}  // namespace host
