// host::SimulatedHardware: the register map behind HARDWARE_ACCESS_PROTOCOL
// (interfaces/driver/hardware_access.h), which the driver reaches through
// support/hardware.h.
//
// - Ports are byte latches: a port reads what was last written to it (0 before
//   any write) unless a test gave it a read hook; a 16- or 32-bit access spans
//   consecutive ports, low byte first. Every write is logged with its time.
//   Port 0xCF9 is the reset control register: a byte write with bit 2 set
//   resets the machine (bit 1 set: cold, else warm), which ends the run by
//   throwing host::RunEnded, unless a test hooked the port.
// - Ports 0x72 and 0x73 are the extended CMOS bank: 0x72 selects one of its
//   256 bytes, 0x73 reads and writes it. The bank keeps its bytes when the
//   run ends with a reset (the object outlives the run), and a board program
//   can carry it across its own restart (CmosBank, LoadCmosBank).
// - Memory-mapped registers are a sparse byte map, 0 where nothing was set,
//   except the TPM's register block at 0xFED40000 (locality 0, 0x1000 bytes):
//   without a TPM every byte of it reads 0xFF, as on a board without one;
//   with one, the access register (0x00) reads 0x81 (valid, established)
//   plus 0x20 while locality 0 is active (a write of 0x02 requests it, of
//   0x20 gives it up), and the status register (0x18) reads 0x80 (valid)
//   plus 0x40 (command ready) while the locality is active. Every write
//   into the block is logged.
// - MSRs hold what was set or written; reading one never set gives 0 and is
//   recorded (a real processor would fault). Every write is logged.
// - CPUID answers the leaves a test set, zeros for the rest.
// - The time-stamp counter follows the virtual clock at a stated frequency.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console/protocol_binding.h"
#include "interfaces/driver/hardware_access.h"

namespace host {

struct PortWriteRecord {
  uint16_t port;
  uint8_t width;  // bytes
  uint32_t value;
  uint64_t at_ns;
};

struct CpuidRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class SimulatedHardware : public InstallableObject {
 public:
  using PortReadHook = std::function<uint32_t(uint16_t port, uint8_t width)>;
  using PortWriteHook = std::function<void(uint16_t port, uint8_t width, uint32_t value)>;

  static constexpr uint64_t kDefaultTscHz = 3000000000ULL;
  static constexpr uint16_t kResetControlPort = 0xCF9;
  static constexpr uint16_t kCmosIndexPort = 0x72;
  static constexpr uint16_t kCmosDataPort = 0x73;
  static constexpr uint64_t kTpmBase = 0xFED40000;
  static constexpr uint64_t kTpmBlockSize = 0x1000;
  static constexpr uint8_t kTpmAccess = 0x00;
  static constexpr uint8_t kTpmStatus = 0x18;

  explicit SimulatedHardware(VirtualClock &clock, uint64_t tsc_hz = kDefaultTscHz);
  SimulatedHardware(const SimulatedHardware &) = delete;
  SimulatedHardware &operator=(const SimulatedHardware &) = delete;

  HARDWARE_ACCESS_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // Ports. A hook is found by the first port of an access and replaces the
  // latch for that access (writes are logged all the same).
  void SetPortReadHook(uint16_t port, PortReadHook hook);
  void SetPortWriteHook(uint16_t port, PortWriteHook hook);
  void SetPort(uint16_t port, uint8_t value) { ports_[port] = value; }
  uint8_t Port(uint16_t port) const;
  const std::vector<PortWriteRecord> &PortWrites() const { return port_writes_; }
  // The values written to one port, in order (POST codes on port 0x80).
  std::vector<uint32_t> PortWritesTo(uint16_t port) const;
  void ClearPortWrites() { port_writes_.clear(); }
  // The resets requested through port 0xCF9 (each also threw RunEnded).
  const std::vector<uint8_t> &ResetRequests() const { return reset_requests_; }

  // The extended CMOS bank.
  uint8_t Cmos(uint8_t index) const { return cmos_[index]; }
  void SetCmos(uint8_t index, uint8_t value) { cmos_[index] = value; }
  std::vector<uint8_t> CmosBank() const { return std::vector<uint8_t>(cmos_, cmos_ + sizeof(cmos_)); }
  void LoadCmosBank(const std::vector<uint8_t> &bytes);

  // The TPM register block.
  void SetTpmPresent(bool present) { tpm_present_ = present; }
  bool TpmPresent() const { return tpm_present_; }
  bool TpmLocalityActive() const { return tpm_active_; }
  struct MmioWriteRecord {
    uint64_t address;
    uint8_t width;
    uint64_t value;
  };
  const std::vector<MmioWriteRecord> &TpmWrites() const { return tpm_writes_; }

  // Memory-mapped registers, little-endian.
  void SetMmio(uint64_t address, uint64_t value, uint8_t width);
  uint64_t Mmio(uint64_t address, uint8_t width) const;

  // MSRs.
  void SetMsr(uint32_t index, uint64_t value) { msrs_[index] = value; }
  uint64_t Msr(uint32_t index) const;
  bool HasMsr(uint32_t index) const { return msrs_.count(index) != 0; }
  const std::vector<uint32_t> &UnknownMsrReads() const { return unknown_msr_reads_; }
  const std::vector<std::pair<uint32_t, uint64_t>> &MsrWrites() const { return msr_writes_; }

  // CPUID: a leaf for every sub-leaf, or one sub-leaf of it (which wins).
  void SetCpuid(uint32_t leaf, CpuidRegisters regs);
  void SetCpuid(uint32_t leaf, uint32_t sub_leaf, CpuidRegisters regs);
  CpuidRegisters Cpuid(uint32_t leaf, uint32_t sub_leaf) const;

  // The time-stamp counter: frequency x virtual seconds since power-on.
  uint64_t TscFrequency() const { return tsc_hz_; }
  void SetTscFrequency(uint64_t hz);
  uint64_t Tsc() const;

  // The random-number instruction: a generator seeded from the host's random
  // device, or from SetRandomSeed for repeatable runs. kAbsent answers as a
  // processor without the instruction, kNotReady as one that gives no value.
  enum class RandomMode { kWorking, kAbsent, kNotReady };
  void SetRandomSeed(uint64_t seed);
  void SetRandomMode(RandomMode mode) { random_mode_ = mode; }
  uint64_t RandomReads() const { return random_reads_; }
  EFI_STATUS ReadRandom(uint64_t *value);

  // The services.
  EFI_STATUS IoRead(uint8_t width, uint16_t port, uint32_t *value);
  EFI_STATUS IoWrite(uint8_t width, uint16_t port, uint32_t value);
  EFI_STATUS MmioRead(uint8_t width, uint64_t address, uint64_t *value);
  EFI_STATUS MmioWrite(uint8_t width, uint64_t address, uint64_t value);
  EFI_STATUS ReadMsr(uint32_t index, uint64_t *value);
  EFI_STATUS WriteMsr(uint32_t index, uint64_t value);

 private:
  VirtualClock &clock_;
  BoundProtocol<HARDWARE_ACCESS_PROTOCOL, SimulatedHardware> bound_;
  std::map<uint16_t, uint8_t> ports_;
  std::map<uint16_t, PortReadHook> read_hooks_;
  std::map<uint16_t, PortWriteHook> write_hooks_;
  std::vector<PortWriteRecord> port_writes_;
  std::vector<uint8_t> reset_requests_;
  std::map<uint64_t, uint8_t> mmio_;
  std::map<uint32_t, uint64_t> msrs_;
  std::vector<uint32_t> unknown_msr_reads_;
  std::vector<std::pair<uint32_t, uint64_t>> msr_writes_;
  uint8_t cmos_[256] = {};
  uint8_t cmos_index_ = 0;
  bool tpm_present_ = false;
  bool tpm_active_ = false;
  std::vector<MmioWriteRecord> tpm_writes_;
  bool InTpmBlock(uint64_t address) const { return address >= kTpmBase && address < kTpmBase + kTpmBlockSize; }
  uint8_t TpmByte(uint64_t address) const;
  std::map<uint32_t, CpuidRegisters> cpuid_leaves_;
  std::map<std::pair<uint32_t, uint32_t>, CpuidRegisters> cpuid_sub_leaves_;
  uint64_t tsc_hz_;
  std::mt19937_64 random_;
  RandomMode random_mode_ = RandomMode::kWorking;
  uint64_t random_reads_ = 0;
};

}  // namespace host
