// What the PPPoE fuzz targets share: the host platform (pool, RNG, the
// trace), made once per process, and a PPPoE context whose frames go to a
// capture instead of an adapter. Every frame the client sends is checked
// (its payload lies in the frame), and every pool block an input's calls
// made is gone once the context is.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netupdate/ppp.h"
#include "platform/devices/rng/rng.h"
#include "support/pool.h"
#include "tests/common/test_firmware.h"

namespace pppoefuzz {

[[noreturn]] inline void Fail(const char *what) {
  std::printf("pppoe fuzz: %s\n", what);
  std::abort();
}

inline const UINT8 kOwnMac[6] = {0x02, 0, 0, 0, 0, 0x01};
inline const UINT8 kServerMac[6] = {0x52, 0x54, 0x00, 0x5E, 0x00, 0x01};

struct Host {
  testfw::Firmware fw;
  host::Rng rng;
  Host() {
    EFI_HANDLE h = nullptr;
    if (rng.Install(fw.BootServices(), &h) != EFI_SUCCESS) Fail("the RNG");
  }
};

inline Host &TheHost() {
  static Host *host = new Host();
  return *host;
}

inline VOID CheckSent(PppoeContext *, const UINT8 *Frame, UINT32 Length) {
  if (Length < PPPOE_HEADER_SIZE || Length > PPPOE_FRAME_ROOM) Fail("a frame of a wrong size was sent");
  UINT32 payload = static_cast<UINT32>(Frame[18] << 8 | Frame[19]);
  if (payload + PPPOE_HEADER_SIZE != Length) Fail("a frame whose payload length is not its size was sent");
  if (Frame[14] != 0x11) Fail("a frame of another version was sent");
}

// A context after its configuration; nullptr when memory runs out.
struct Session {
  PppoeContext *context = nullptr;
  PppoeConfigData config{};
  size_t live = 0;
  Session() {
    live = TheHost().fw.LiveAllocations();
    context = static_cast<PppoeContext *>(AllocZeroPool(sizeof(PppoeContext)));
    if (context == nullptr) Fail("pool");
    context->Sink = CheckSent;
    std::memcpy(context->SnpMode.CurrentAddress.Addr, kOwnMac, 6);
    context->SnpMode.MediaHeaderSize = 14;
    std::strcpy(config.Login_Name, "chapuser");
    std::strcpy(config.Login_Password, "chap-secret-2");
    if (PppoeConfigInit(context, &config) != EFI_SUCCESS) Fail("the configuration");
    std::memcpy(context->Address.ServerMac, kServerMac, 6);
  }
  ~Session() {
    PppoeFreeContext(context);
    if (TheHost().fw.LiveAllocations() != live) Fail("a pool block was left behind");
  }
};

}  // namespace pppoefuzz
