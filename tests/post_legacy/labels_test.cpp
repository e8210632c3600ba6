// The board connector labels of disks: Disk Info's port, the controller's
// PCI location and id, and the platform registers of the M.2 connector.
#include "legacy_fixture.h"

#include "platform/devices/register_map.h"
#include "post/boot/drive_names.h"
#include "uefi/protocols/disk_info.h"
#include "uefi/protocols/pci_io.h"

namespace legacy_test {
namespace {

// proto stays the first member, so the This pointer passed to WhichIde is also the address of the
// whole record and can be cast back to it. FakePciIo relies on the same layout.
struct FakeDiskInfo {
  EFI_DISK_INFO_PROTOCOL proto{};
  UINT32 channel = 0, device = 0;
};
EFI_STATUS EFIAPI WhichIde(EFI_DISK_INFO_PROTOCOL *This, UINT32 *Channel, UINT32 *Device) {
  auto *self = reinterpret_cast<FakeDiskInfo *>(This);
  *Channel = self->channel;
  *Device = self->device;
  return EFI_SUCCESS;
}
struct FakePciIo {
  EFI_PCI_IO_PROTOCOL proto{};
  UINT32 id = 0;
};
// Answers one access, a single 32-bit read at offset 0, where PCI configuration space holds the
// vendor and device id. Another width, offset or count gets EFI_UNSUPPORTED and leaves Buffer as
// it was.
EFI_STATUS EFIAPI PciRead(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset, UINTN Count, VOID *Buffer) {
  if (Width != EfiPciIoWidthUint32 || Offset != 0 || Count != 1) return EFI_UNSUPPORTED;
  *static_cast<UINT32 *>(Buffer) = reinterpret_cast<FakePciIo *>(This)->id;
  return EFI_SUCCESS;
}

TEST_F(LegacyTest, DisksGetTheirBoardConnectors) {
  struct Case {
    const char *name;
    UINT8 device, function;
    UINT8 node;  // messaging subtype
    // The low half is the vendor: 0x43B51022 is device 0x43B5 of vendor 0x1022. The id does not
    // decide alone: the unknown controller has the id and port of the first row, but at device 3
    // function 0 it gets no label.
    UINT32 id;
    UINT32 port, drive;
    // Port 3 at function 2 is the M.2 connector while these read 0. It becomes label 5 with shared
    // at 0x01, or with own at 0x80 and id 0x79041022.
    UINT8 own, shared;  // the platform registers
    UINT8 label;
  } cases[] = {
      {"chipset SATA port 2", 0, 1, MSG_SATA_DP, 0x43B51022, 2, 0, 0, 0, 4},
      {"chipset SATA port 8", 0, 1, MSG_SATA_DP, 0x43C81022, 8, 0, 0, 0, SATA_LABEL_NONE},
      {"processor SATA port 1", 0, 2, MSG_SATA_DP, 0x79011022, 1, 0, 0, 0, 5},
      {"processor SATA M.2 port", 0, 2, MSG_SATA_DP, 0x79011022, 3, 0, 0, 0, SATA_LABEL_M2},
      {"M.2 port with the shared register set", 0, 2, MSG_SATA_DP, 0x79011022, 3, 0, 0, 0x01, 5},
      {"M.2 port with its own register set", 0, 2, MSG_SATA_DP, 0x79041022, 3, 0, 0x80, 0, 5},
      {"device 0x11 M.2 port", 0x11, 0, MSG_SATA_DP, 0x12345678, 1, 0, 0, 0, SATA_LABEL_M2},
      {"an unknown controller", 3, 0, MSG_SATA_DP, 0x43B51022, 2, 0, 0, 0, SATA_LABEL_NONE},
      {"NVMe", 1, 1, MSG_NVME_NAMESPACE_DP, 0x43B51022, 0, 0, 0, 0, SATA_LABEL_NONE},
      {"IDE channel 1 master", 0, 1, MSG_ATAPI_DP, 0, 1, 0, 0, 0, 1},
      {"IDE on function 5", 0, 5, MSG_ATAPI_DP, 0, 1, 0, 0, 0, 5},
      {"IDE past the table", 0, 5, MSG_ATAPI_DP, 0, 1, 1, 0, 0, SATA_LABEL_NONE},
  };
  host::SimulatedHardware &hw = *machine->hardware();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The simulated hardware is shared by the rows, so all three registers are written each time,
    // zeros included; else one row's 0x80 would carry over into the next.
    hw.SetMmio(0xFED81676, c.own, 1);
    hw.SetMmio(0xFED8161A, c.own, 1);
    hw.SetMmio(0xFED816D2, c.shared, 1);
    host::DevicePath controllerPath;
    controllerPath.Acpi(EFI_PNP_ID(0x0A03), 0).Pci(c.device, c.function);
    host::DevicePath diskPath = controllerPath;
    // Only the port goes into the node: the slave byte of an ATAPI node stays 0 even in the row
    // with drive 1, whose drive number is reported by WhichIde.
    uint8_t body[16] = {static_cast<uint8_t>(c.port)};
    diskPath.Node(MESSAGING_DEVICE_PATH, c.node, body, c.node == MSG_ATAPI_DP ? 4 : c.node == MSG_SATA_DP ? 6 : 12);
    // The installed interface points into this object, so it has to live until the uninstall that
    // ends the iteration.
    auto pci = std::make_unique<FakePciIo>();
    pci->proto.Pci.Read = PciRead;
    pci->id = c.id;
    EFI_HANDLE controller = Controller(controllerPath);
    ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&controller, const_cast<EFI_GUID *>(&EFI_PCI_IO_PROTOCOL_GUID),
                                                                EFI_NATIVE_INTERFACE, &pci->proto),
              EFI_SUCCESS);
    EFI_HANDLE disk = Controller(diskPath);
    EXPECT_EQ(GetSataPortLabel(disk), SATA_LABEL_NONE) << "without Disk Info";
    auto info = std::make_unique<FakeDiskInfo>();
    info->proto.WhichIde = WhichIde;
    info->channel = c.port;
    info->device = c.drive;
    ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&disk, const_cast<EFI_GUID *>(&EFI_DISK_INFO_PROTOCOL_GUID),
                                                                EFI_NATIVE_INTERFACE, &info->proto),
              EFI_SUCCESS);
    EXPECT_EQ(GetSataPortLabel(disk), c.label);
    (void)machine->BootServices()->UninstallProtocolInterface(disk, const_cast<EFI_GUID *>(&EFI_DISK_INFO_PROTOCOL_GUID), &info->proto);
    (void)machine->BootServices()->UninstallProtocolInterface(controller, const_cast<EFI_GUID *>(&EFI_PCI_IO_PROTOCOL_GUID), &pci->proto);
  }
}

}  // namespace
}  // namespace legacy_test
