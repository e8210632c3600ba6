// Scripted platform protocols that the boot flow locates: the setup request
// and its check after the CMOS check, the boot-flow hand-over and bitmap, a
// Legacy BIOS that records LegacyBoot, and an alternate UI. Each records its
// calls in order in one shared log and answers what the test scripted.
//
// Their members take no This, so each kind exists at most once per process
// (as on the board).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uefi/boot_services.h"
#include "interfaces/board/alternate_ui.h"
#include "interfaces/board/boot_flow_handoff.h"
#include "uefi/protocols/legacy_bios.h"
#include "interfaces/board/platform_setup.h"

namespace host {

// The calls of every scripted platform protocol, in order ("request.refresh",
// "request.query", "check", "handoff", "bitmap.get", "bitmap.done",
// "legacy.boot", "altui.<member>").
std::vector<std::string> &PlatformProtocolLog();

class PlatformSetupRequest {
 public:
  PlatformSetupRequest();
  ~PlatformSetupRequest();
  PLATFORM_SETUP_REQUEST_PROTOCOL *Protocol() { return &proto_; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);

  // The flags the refresh member sets (and that stand before any refresh).
  uint8_t refresh_request = 0;
  uint8_t refresh_second_request = 0;
  // What Query answers.
  EFI_STATUS query_status = EFI_SUCCESS;
  uint8_t query_answer = 0;

 private:
  static VOID EFIAPI Refresh();
  static EFI_STATUS EFIAPI Query(UINT8 *Answer);
  PLATFORM_SETUP_REQUEST_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

class PlatformSetupCheck {
 public:
  PlatformSetupCheck();
  ~PlatformSetupCheck();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  EFI_STATUS status = EFI_SUCCESS;

 private:
  static EFI_STATUS EFIAPI Check(PLATFORM_SETUP_REQUEST_PROTOCOL *Request);
  PLATFORM_SETUP_CHECK_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

class BootFlowHandoff {
 public:
  BootFlowHandoff();
  ~BootFlowHandoff();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  EFI_STATUS status = EFI_SUCCESS;

 private:
  static EFI_STATUS EFIAPI HandOff();
  BOOT_FLOW_HANDOFF_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

class BootFlowBitmap {
 public:
  BootFlowBitmap();
  ~BootFlowBitmap();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  UINTN x = 0, y = 0;
  std::vector<uint8_t> image;  // handed out as the image data (null when empty)
  EFI_STATUS get_status = EFI_SUCCESS;
  EFI_STATUS done_status = EFI_SUCCESS;

 private:
  static EFI_STATUS EFIAPI Done();
  static EFI_STATUS EFIAPI GetBitmap(UINTN *X, UINTN *Y, VOID **Image);
  BOOT_FLOW_BITMAP_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

// The Legacy BIOS: platform/devices/legacy_bios/legacy_bios.h.

// An alternate UI: every member records itself and answers `status`
// (AltShareEngineData answers share_status for the last id, 13).
class AlternateUi {
 public:
  AlternateUi();
  ~AlternateUi();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  EFI_STATUS status = EFI_SUCCESS;
  EFI_STATUS share_status = EFI_SUCCESS;
  UINT32 post_status = 0;
  UINT32 access_level = 0;  // AltCheckPassword's answer
  // The ids shared, in order, and the address given for ENGINE_FLAGS.
  std::vector<UINT32> shared_ids;
  uint8_t *engine_flags = nullptr;

 private:
  ALTERNATE_UI_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

}  // namespace host
