// A simulated SATA bus driver: a SATA_BUS_PROTOCOL with a list of device
// records, installed on a handle, that records every command it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "uefi/boot_services.h"
#include "interfaces/board/sata_bus.h"

namespace host {

class SataBus {
 public:
  struct Command {
    size_t Device;  // index of the device in the bus's list
    SATA_COMMAND_BLOCK Block;
  };

  SataBus();
  ~SataBus();
  SataBus(const SataBus &) = delete;
  SataBus &operator=(const SataBus &) = delete;

  // Adds a device record to the end of the list and returns its index.
  size_t AddDevice(uint16_t port, uint8_t status, uint16_t features);
  SATA_DEVICE_RECORD &Device(size_t index) { return *devices_[index]; }

  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  SATA_BUS_PROTOCOL *Protocol() { return &interface_.Protocol; }

  const std::vector<Command> &Commands() const { return commands_; }

 private:
  struct Interface {
    SATA_BUS_PROTOCOL Protocol;
    SataBus *Owner;
  };
  static EFI_STATUS EFIAPI ExecuteNonDataCommand(SATA_DEVICE_RECORD *Device, SATA_COMMAND_BLOCK *Command);
  static std::vector<SataBus *> &Buses();

  Interface interface_{};
  std::vector<std::unique_ptr<SATA_DEVICE_RECORD>> devices_;
  std::vector<Command> commands_;
};

}  // namespace host
