/*
 * Answers the hardware-access protocol from in-memory maps and logs. Static functions turn each
 * protocol call into a member call on the object that Self::From finds. Test setters and protocol
 * services work on the same maps, so firmware reads back what a test set, unless a hook or the TPM
 * block answers instead. The services report bad arguments by status, while setters that check
 * their input throw std::invalid_argument. One path does not return normally: a reset written to
 * port 0xCF9 leaves IoWrite by exception.
 */
#include "platform/devices/register_map.h"

#include <algorithm>
#include <stdexcept>

#include "platform/run_end.h"

namespace host {

namespace {

using Self = BoundProtocol<HARDWARE_ACCESS_PROTOCOL, SimulatedHardware>;
using P = HARDWARE_ACCESS_PROTOCOL;

EFI_STATUS EFIAPI IoReadFn(P *This, HARDWARE_ACCESS_WIDTH w, UINT16 port, UINT32 *v) {
  return Self::From(This).IoRead(w, port, v);
}
EFI_STATUS EFIAPI IoWriteFn(P *This, HARDWARE_ACCESS_WIDTH w, UINT16 port, UINT32 v) {
  return Self::From(This).IoWrite(w, port, v);
}
EFI_STATUS EFIAPI MmioReadFn(P *This, HARDWARE_ACCESS_WIDTH w, UINT64 a, UINT64 *v) {
  return Self::From(This).MmioRead(w, a, v);
}
EFI_STATUS EFIAPI MmioWriteFn(P *This, HARDWARE_ACCESS_WIDTH w, UINT64 a, UINT64 v) {
  return Self::From(This).MmioWrite(w, a, v);
}
EFI_STATUS EFIAPI ReadMsrFn(P *This, UINT32 index, UINT64 *v) { return Self::From(This).ReadMsr(index, v); }
EFI_STATUS EFIAPI WriteMsrFn(P *This, UINT32 index, UINT64 v) { return Self::From(This).WriteMsr(index, v); }
// The lookup cannot fail, since an unset leaf gives zeros, so the status is always success. A null
// output pointer just skips that register.
EFI_STATUS EFIAPI CpuidFn(P *This, UINT32 leaf, UINT32 sub_leaf, UINT32 *eax, UINT32 *ebx, UINT32 *ecx, UINT32 *edx) {
  CpuidRegisters r = Self::From(This).Cpuid(leaf, sub_leaf);
  if (eax != nullptr) *eax = r.eax;
  if (ebx != nullptr) *ebx = r.ebx;
  if (ecx != nullptr) *ecx = r.ecx;
  if (edx != nullptr) *edx = r.edx;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ReadTscFn(P *This, UINT64 *v) {
  if (v == nullptr) return EFI_INVALID_PARAMETER;
  *v = Self::From(This).Tsc();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI TscFrequencyFn(P *This, UINT64 *hz) {
  if (hz == nullptr) return EFI_INVALID_PARAMETER;
  *hz = Self::From(This).TscFrequency();
  return EFI_SUCCESS;
}
// Null has to stop here: ReadRandom counts the call and writes through the pointer without
// checking it.
EFI_STATUS EFIAPI ReadRandomFn(P *This, UINT64 *v) {
  if (v == nullptr) return EFI_INVALID_PARAMETER;
  return Self::From(This).ReadRandom(v);
}

bool PortWidth(uint8_t w) { return w == 1 || w == 2 || w == 4; }
bool MemoryWidth(uint8_t w) { return w == 1 || w == 2 || w == 4 || w == 8; }

}  // namespace

// The frequency is set first, so a zero throws before the protocol is filled in. Two draws from
// the random device make the upper and lower halves of the 64-bit seed.
SimulatedHardware::SimulatedHardware(VirtualClock &clock, uint64_t tsc_hz) : clock_(clock) {
  SetTscFrequency(tsc_hz);
  bound_.owner = this;
  bound_.proto = {HARDWARE_ACCESS_PROTOCOL_REVISION, IoReadFn, IoWriteFn, MmioReadFn, MmioWriteFn, ReadMsrFn,
                  WriteMsrFn, CpuidFn, ReadTscFn, TscFrequencyFn, ReadRandomFn};
  std::random_device device;
  random_.seed((uint64_t(device()) << 32) | device());
}

EFI_STATUS SimulatedHardware::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return install_.Install(bs, handle, {{&HARDWARE_ACCESS_PROTOCOL_GUID, Protocol()}});
}

// An empty function removes the hook. It must not be stored, because IoRead takes a map entry to
// mean a callable hook, and calling an empty std::function throws.
void SimulatedHardware::SetPortReadHook(uint16_t port, PortReadHook hook) {
  if (hook) {
    read_hooks_[port] = std::move(hook);
  } else {
    read_hooks_.erase(port);
  }
}

void SimulatedHardware::SetPortWriteHook(uint16_t port, PortWriteHook hook) {
  if (hook) {
    write_hooks_[port] = std::move(hook);
  } else {
    write_hooks_.erase(port);
  }
}

uint8_t SimulatedHardware::Port(uint16_t port) const {
  auto it = ports_.find(port);
  return it == ports_.end() ? 0 : it->second;
}

// Matches the first port of each logged access only: a 16-bit write to 0x7F also reaches 0x80 but
// is not listed for 0x80.
std::vector<uint32_t> SimulatedHardware::PortWritesTo(uint16_t port) const {
  std::vector<uint32_t> out;
  for (const auto &w : port_writes_)
    if (w.port == port) out.push_back(w.value);
  return out;
}

EFI_STATUS SimulatedHardware::IoRead(uint8_t width, uint16_t port, uint32_t *value) {
  if (value == nullptr || !PortWidth(width)) return EFI_INVALID_PARAMETER;
  auto hook = read_hooks_.find(port);
  if (hook != read_hooks_.end()) {
    // The hook's answer is cut to the access width: for width 1 the mask is (1 << 8) - 1 = 0xFF.
    // Width 4 skips the mask, since shifting a 32-bit value by 32 is undefined.
    uint32_t v = hook->second(port, width);
    *value = width == 4 ? v : v & ((1u << (8 * width)) - 1);
    return EFI_SUCCESS;
  }
  uint32_t v = 0;
  // Builds the value port by port, low byte first. The cast wraps the port number, so a 2-byte
  // read at 0xFFFF continues at port 0.
  for (uint8_t i = 0; i < width; ++i) {
    const uint16_t at = static_cast<uint16_t>(port + i);
    const uint8_t byte = at == kCmosDataPort ? cmos_[cmos_index_] : Port(at);
    v |= static_cast<uint32_t>(byte) << (8 * i);
  }
  *value = v;
  return EFI_SUCCESS;
}

EFI_STATUS SimulatedHardware::IoWrite(uint8_t width, uint16_t port, uint32_t value) {
  if (!PortWidth(width)) return EFI_INVALID_PARAMETER;
  if (width < 4) value &= (1u << (8 * width)) - 1;
  // Logged after the cut to width but before the hook runs, so hooked writes and the write that
  // resets the machine are in the log as well.
  port_writes_.push_back({port, width, value, clock_.Now()});
  auto hook = write_hooks_.find(port);
  if (hook != write_hooks_.end()) {
    hook->second(port, width, value);
    return EFI_SUCCESS;
  }
  // The order of the bytes matters for CMOS: a 16-bit write of 0xAB10 to port 0x72 first selects
  // index 0x10, then stores 0xAB there through port 0x73. The index byte is also latched, so port
  // 0x72 reads it back.
  for (uint8_t i = 0; i < width; ++i) {
    const uint16_t at = static_cast<uint16_t>(port + i);
    const uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
    if (at == kCmosIndexPort) cmos_index_ = byte;
    if (at == kCmosDataPort) {
      cmos_[cmos_index_] = byte;
    } else {
      ports_[at] = byte;
    }
  }
  // Latch and request log are updated before the throw, because nothing after it runs. Writing
  // 0x06 leaves 0x02 in the latch and ends the run with a cold reset; 0x04 leaves 0 and gives a
  // warm one.
  if (port == kResetControlPort && width == 1 && (value & 0x04) != 0) {
    ports_[port] = static_cast<uint8_t>(value & ~0x04u);  // the reset bit clears itself
    reset_requests_.push_back(static_cast<uint8_t>(value));
    throw RunEnded{(value & 0x02) != 0 ? EfiResetCold : EfiResetWarm, EFI_SUCCESS};
  }
  return EFI_SUCCESS;
}

// Stores little-endian, one map entry a byte: 0x11223344 with width 4 at 0x1000 puts 0x44 at
// 0x1000 and 0x11 at 0x1003. Reads may therefore use another width or start than the write did.
void SimulatedHardware::SetMmio(uint64_t address, uint64_t value, uint8_t width) {
  if (!MemoryWidth(width)) throw std::invalid_argument("MMIO width must be 1, 2, 4 or 8");
  for (uint8_t i = 0; i < width; ++i) mmio_[address + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t SimulatedHardware::Mmio(uint64_t address, uint8_t width) const {
  if (!MemoryWidth(width)) throw std::invalid_argument("MMIO width must be 1, 2, 4 or 8");
  uint64_t v = 0;
  for (uint8_t i = 0; i < width; ++i) {
    auto it = mmio_.find(address + i);
    if (it != mmio_.end()) v |= static_cast<uint64_t>(it->second) << (8 * i);
  }
  return v;
}

void SimulatedHardware::LoadCmosBank(const std::vector<uint8_t> &bytes) {
  // The copy has no bound of its own, so the size must match exactly. The selected index is left
  // as it was.
  if (bytes.size() != sizeof(cmos_)) throw std::invalid_argument("the CMOS bank holds 256 bytes");
  std::copy(bytes.begin(), bytes.end(), cmos_);
}

uint8_t SimulatedHardware::TpmByte(uint64_t address) const {
  if (!tpm_present_) return 0xFF;
  // Works on single bytes; MmioRead puts wider values together. With the locality active, a 4-byte
  // read at offset 0x18 gives 0x000000C0.
  switch (address - kTpmBase) {
    case kTpmAccess: return static_cast<uint8_t>(0x81 | (tpm_active_ ? 0x20 : 0));
    case kTpmStatus: return static_cast<uint8_t>(0x80 | (tpm_active_ ? 0x40 : 0));
    default: return 0;
  }
}

EFI_STATUS SimulatedHardware::MmioRead(uint8_t width, uint64_t address, uint64_t *value) {
  if (value == nullptr || !MemoryWidth(width)) return EFI_INVALID_PARAMETER;
  uint64_t v = 0;
  // The source is chosen for each byte, so a read that crosses the edge of the TPM block takes
  // some bytes from TpmByte and the rest from the map.
  for (uint8_t i = 0; i < width; ++i) {
    const uint64_t at = address + i;
    const uint64_t byte = InTpmBlock(at) ? TpmByte(at) : Mmio(at, 1);
    v |= byte << (8 * i);
  }
  *value = v;
  return EFI_SUCCESS;
}

EFI_STATUS SimulatedHardware::MmioWrite(uint8_t width, uint64_t address, uint64_t value) {
  if (!MemoryWidth(width)) return EFI_INVALID_PARAMETER;
  // Block writes are logged even without a TPM, and they never reach the byte map. If a value
  // carries both bits, as 0x22 does, the release is applied last and wins.
  if (InTpmBlock(address)) {
    tpm_writes_.push_back({address, width, value});
    if (tpm_present_ && address == kTpmBase + kTpmAccess) {
      if ((value & 0x02) != 0) tpm_active_ = true;
      if ((value & 0x20) != 0) tpm_active_ = false;
    }
    return EFI_SUCCESS;
  }
  SetMmio(address, value, width);
  return EFI_SUCCESS;
}

uint64_t SimulatedHardware::Msr(uint32_t index) const {
  auto it = msrs_.find(index);
  return it == msrs_.end() ? 0 : it->second;
}

EFI_STATUS SimulatedHardware::ReadMsr(uint32_t index, uint64_t *value) {
  if (value == nullptr) return EFI_INVALID_PARAMETER;
  // Must be checked before any store to that index. Repeated reads of an unset MSR are recorded
  // each time, and the read itself does not create the entry.
  if (!HasMsr(index)) unknown_msr_reads_.push_back(index);
  *value = Msr(index);
  return EFI_SUCCESS;
}

EFI_STATUS SimulatedHardware::WriteMsr(uint32_t index, uint64_t value) {
  msr_writes_.push_back({index, value});
  msrs_[index] = value;
  return EFI_SUCCESS;
}

void SimulatedHardware::SetCpuid(uint32_t leaf, CpuidRegisters regs) { cpuid_leaves_[leaf] = regs; }

void SimulatedHardware::SetCpuid(uint32_t leaf, uint32_t sub_leaf, CpuidRegisters regs) {
  cpuid_sub_leaves_[{leaf, sub_leaf}] = regs;
}

CpuidRegisters SimulatedHardware::Cpuid(uint32_t leaf, uint32_t sub_leaf) const {
  // The exact sub-leaf is tried first, so a test can set a whole leaf and override, say, only its
  // sub-leaf 1.
  auto sub = cpuid_sub_leaves_.find({leaf, sub_leaf});
  if (sub != cpuid_sub_leaves_.end()) return sub->second;
  auto it = cpuid_leaves_.find(leaf);
  return it == cpuid_leaves_.end() ? CpuidRegisters{} : it->second;
}

void SimulatedHardware::SetTscFrequency(uint64_t hz) {
  if (hz == 0) throw std::invalid_argument("the time-stamp counter needs a frequency");
  tsc_hz_ = hz;
}

uint64_t SimulatedHardware::Tsc() const {
  // Nanoseconds times hertz needs 128 bits: at 3 GHz a 64-bit product would overflow after about 6
  // seconds. Example: 1500 ns * 3000000000 / 1000000000 = 4500 ticks.
  return static_cast<uint64_t>(static_cast<unsigned __int128>(clock_.Now()) * tsc_hz_ / 1000000000u);
}

void SimulatedHardware::SetRandomSeed(uint64_t seed) { random_.seed(seed); }

EFI_STATUS SimulatedHardware::ReadRandom(uint64_t *value) {
  // Attempts are counted in every mode, including those that give no value. The two failure modes
  // leave *value untouched and do not advance the generator.
  ++random_reads_;
  if (random_mode_ == RandomMode::kAbsent) return EFI_UNSUPPORTED;
  if (random_mode_ == RandomMode::kNotReady) return EFI_NOT_READY;
  *value = random_();
  return EFI_SUCCESS;
}

}  // namespace host
