// A simulated drive's ATA security feature set behind HDD_SECURITY_PROTOCOL:
// the user and master passwords, security enabled, locked at power-on while
// enabled, frozen by a freeze lock, the attempt counter that expires after
// five wrong passwords until the next power-on, and the master password
// capability (high: the master password unlocks; maximum: it does not).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/board/hdd_security.h"
#include "uefi/boot_services.h"

namespace host {

class AtaSecurityDrive {
 public:
  static constexpr unsigned kAttemptLimit = 5;
  using Password = std::array<uint8_t, HDD_PASSWORD_CHARS>;

  // A drive with the feature set; Master is its factory master password.
  explicit AtaSecurityDrive(std::string master = "MASTER", bool master_high = true, uint32_t bus_type = HDD_BUS_AHCI);
  AtaSecurityDrive(const AtaSecurityDrive &) = delete;
  AtaSecurityDrive &operator=(const AtaSecurityDrive &) = delete;

  HDD_SECURITY_PROTOCOL *Protocol() { return &bound_.proto; }
  // The drive of a protocol that Protocol() gave.
  static AtaSecurityDrive &From(HDD_SECURITY_PROTOCOL *This);
  // On a drive handle of its own (with the device path given).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // The drive as the board sets it up: a user password that is in force
  // (security enabled) and the state after a power cycle.
  void SetUserPassword(const std::string &text);
  void PowerOn();
  void FreezeLock();
  void SetSupported(bool supported) { supported_ = supported; }
  // The answer of the "no prompt needed" query (one for every drive).
  static void SetPromptNotNeeded(bool value);

  uint16_t Status() const;
  bool Locked() const { return locked_; }
  unsigned FailedAttempts() const { return attempts_; }
  bool HasUserPassword() const { return user_.has_value(); }

  // The protocol members.
  EFI_STATUS SetPassword(bool master, const uint8_t *password);
  EFI_STATUS Unlock(bool master, const uint8_t *password);
  EFI_STATUS DisablePassword(bool master, const uint8_t *password);
  uint32_t PasswordFlags() const;

 private:
  struct Bound {
    HDD_SECURITY_PROTOCOL proto;
    AtaSecurityDrive *owner;
  };
  static Password FromText(const std::string &text);
  static Password FromBuffer(const uint8_t *password);
  // Checks a password as UNLOCK and DISABLE PASSWORD do; a wrong one counts.
  bool Matches(bool master, const uint8_t *password);

  Bound bound_{};
  bool supported_ = true;
  bool master_high_;
  std::optional<Password> user_;
  Password master_;
  bool locked_ = false;
  bool frozen_ = false;
  unsigned attempts_ = 0;
};

}  // namespace host
