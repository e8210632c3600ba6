/*
 * Keeps device records in a circular linked list that clients walk, and logs the commands sent to
 * them. The command function gets no bus pointer, so it searches a process-wide list of buses,
 * which Install fills and the destructor trims. A bus must therefore be installed before its
 * devices accept commands.
 */
#include "platform/devices/sata/sata_bus.h"

#include <algorithm>
#include <cstring>

namespace host {

SataBus::SataBus() {
  // An empty list is a head linked to itself.
  interface_.Protocol.DeviceList.ForwardLink = &interface_.Protocol.DeviceList;
  interface_.Protocol.DeviceList.BackLink = &interface_.Protocol.DeviceList;
  interface_.Protocol.ExecuteNonDataCommand = ExecuteNonDataCommand;
  interface_.Owner = this;
}

SataBus::~SataBus() {
  auto &buses = Buses();
  buses.erase(std::remove(buses.begin(), buses.end(), this), buses.end());
}

std::vector<SataBus *> &SataBus::Buses() {
  static std::vector<SataBus *> buses;
  return buses;
}

size_t SataBus::AddDevice(uint16_t port, uint8_t status, uint16_t features) {
  auto record = std::make_unique<SATA_DEVICE_RECORD>();
  std::memset(record.get(), 0, sizeof(SATA_DEVICE_RECORD));
  record->PortNumber = port;
  record->DeviceStatus = status;
  record->SataFeatures = features;
  SATA_LIST_LINK *head = &interface_.Protocol.DeviceList;
  SATA_LIST_LINK *link = &record->Link;
  // The new record goes between the old tail and the head, so the old BackLink must be used before
  // it is overwritten. In an empty list the head is its own tail, and the same steps work. Each
  // record has its own allocation, so its links stay valid when devices_ grows.
  link->ForwardLink = head;
  link->BackLink = head->BackLink;
  head->BackLink->ForwardLink = link;
  head->BackLink = link;
  devices_.push_back(std::move(record));
  return devices_.size() - 1;
}

EFI_STATUS SataBus::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  auto &buses = Buses();
  // Repeated installs enter the bus only once.
  if (std::find(buses.begin(), buses.end(), this) == buses.end()) buses.push_back(this);
  return bs->InstallProtocolInterface(handle, &SATA_BUS_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &interface_.Protocol);
}

// The command member receives only the device record, as the real driver's
// does; the bus that owns the record is found by its list.
EFI_STATUS EFIAPI SataBus::ExecuteNonDataCommand(SATA_DEVICE_RECORD *Device, SATA_COMMAND_BLOCK *Command) {
  if (Device == nullptr || Command == nullptr) return EFI_INVALID_PARAMETER;
  for (SataBus *bus : Buses()) {
    for (size_t i = 0; i < bus->devices_.size(); ++i) {
      if (bus->devices_[i].get() != Device) continue;
      // The block is copied, so the caller may reuse its own afterwards.
      bus->commands_.push_back({i, *Command});
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

}  // namespace host
