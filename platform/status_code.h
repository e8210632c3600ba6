// host::StatusCodeRecorder: the Status Code Runtime protocol, recording every
// reported code with its data. ReportStatusCode takes no object, so the
// protocol reaches the one live recorder through a process-wide pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/status_code.h"

namespace host {

struct StatusCodeReport {
  EFI_STATUS_CODE_TYPE type;
  EFI_STATUS_CODE_VALUE value;
  UINT32 instance;
  std::optional<EFI_GUID> caller_id;
  bool has_data = false;
  EFI_GUID data_type{};        // EFI_STATUS_CODE_DATA.Type
  std::vector<uint8_t> data;   // the Size bytes after the data header
  // For string data (EFI_STATUS_CODE_DATA_TYPE_STRING_GUID) in ASCII: the text
  // the record points to.
  std::optional<std::string> text;
};

class StatusCodeRecorder : public InstallableObject {
 public:
  StatusCodeRecorder();
  ~StatusCodeRecorder();
  StatusCodeRecorder(const StatusCodeRecorder &) = delete;
  StatusCodeRecorder &operator=(const StatusCodeRecorder &) = delete;

  EFI_STATUS_CODE_RUNTIME_PROTOCOL *Protocol() { return &protocol_; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  const std::vector<StatusCodeReport> &Reports() const { return reports_; }
  void Clear() { reports_.clear(); }
  // The reports of one type (EFI_PROGRESS_CODE, EFI_ERROR_CODE, EFI_DEBUG_CODE).
  std::vector<StatusCodeReport> OfType(EFI_STATUS_CODE_TYPE type) const;
  // The texts of the debug string reports, in order.
  std::vector<std::string> DebugTexts() const;

  EFI_STATUS Report(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                    const EFI_GUID *caller_id, const EFI_STATUS_CODE_DATA *data);

  static StatusCodeRecorder *Current();

 private:
  EFI_STATUS_CODE_RUNTIME_PROTOCOL protocol_{};
  std::vector<StatusCodeReport> reports_;
};

}  // namespace host
