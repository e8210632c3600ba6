// The network protocols' records: their offsets as UEFI lays them out
// on x86-64, which other drivers' binaries rely on.
#include <gtest/gtest.h>

#include <cstddef>

#include "uefi/protocols/dhcp4.h"
#include "uefi/protocols/ip4_config2.h"
#include "uefi/protocols/managed_network.h"
#include "uefi/protocols/rng.h"
#include "uefi/protocols/tcp4.h"
#include "uefi/protocols/udp4.h"

TEST(UefiNetwork, RecordsHaveTheUefiLayout) {
  struct Case {
    const char *what;
    size_t got, want;
  } cases[] = {
      {"UDP4 config StationAddress", offsetof(EFI_UDP4_CONFIG_DATA, StationAddress), 17},
      {"UDP4 config StationPort", offsetof(EFI_UDP4_CONFIG_DATA, StationPort), 26},
      {"UDP4 config RemotePort", offsetof(EFI_UDP4_CONFIG_DATA, RemotePort), 32},
      {"UDP4 session SourcePort", offsetof(EFI_UDP4_SESSION_DATA, SourcePort), 4},
      {"UDP4 receive RecycleSignal", offsetof(EFI_UDP4_RECEIVE_DATA, RecycleSignal), 16},
      {"UDP4 receive DataLength", offsetof(EFI_UDP4_RECEIVE_DATA, DataLength), 36},
      {"UDP4 receive FragmentTable", offsetof(EFI_UDP4_RECEIVE_DATA, FragmentTable), 48},
      {"UDP4 transmit FragmentTable", offsetof(EFI_UDP4_TRANSMIT_DATA, FragmentTable), 24},
      {"UDP4 token Packet", offsetof(EFI_UDP4_COMPLETION_TOKEN, Packet), 16},
      {"UDP4 Poll", offsetof(EFI_UDP4_PROTOCOL, Poll), 56},
      {"DHCP4 mode ClientMacAddress", offsetof(EFI_DHCP4_MODE_DATA, ClientMacAddress), 84},
      {"DHCP4 mode RouterAddress", offsetof(EFI_DHCP4_MODE_DATA, RouterAddress), 120},
      {"DHCP4 mode ReplyPacket", offsetof(EFI_DHCP4_MODE_DATA, ReplyPacket), 136},
      {"DHCP4 config OptionList", offsetof(EFI_DHCP4_CONFIG_DATA, OptionList), 64},
      {"DHCP4 packet options", offsetof(EFI_DHCP4_PACKET, Dhcp4.Option), 248},
      {"DHCP4 Parse", offsetof(EFI_DHCP4_PROTOCOL, Parse), 64},
      {"MNP config ProtocolTypeFilter", offsetof(EFI_MANAGED_NETWORK_CONFIG_DATA, ProtocolTypeFilter), 8},
      {"MNP receive PacketLength", offsetof(EFI_MANAGED_NETWORK_RECEIVE_DATA, PacketLength), 24},
      {"MNP transmit FragmentTable", offsetof(EFI_MANAGED_NETWORK_TRANSMIT_DATA, FragmentTable), 32},
      {"SNP mode CurrentAddress", offsetof(EFI_SIMPLE_NETWORK_MODE, CurrentAddress), 552},
      {"TCP4 access point RemotePort", offsetof(EFI_TCP4_ACCESS_POINT, RemotePort), 16},
      {"TCP4 Poll", offsetof(EFI_TCP4_PROTOCOL, Poll), 72},
      {"IP4 mode RouteTable", offsetof(EFI_IP4_MODE_DATA, RouteTable), 64},
      {"IPCONFIG RouteTable", offsetof(EFI_IP4_IPCONFIG_DATA, RouteTable), 16},
      {"IP4 Config2 UnregisterDataNotify", offsetof(EFI_IP4_CONFIG2_PROTOCOL, UnregisterDataNotify), 24},
      {"RNG GetRNG", offsetof(EFI_RNG_PROTOCOL, GetRNG), 8},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}
