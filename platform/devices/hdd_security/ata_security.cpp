/*
 * Models the password security of an ATA drive behind HDD_SECURITY_PROTOCOL. The C entry points
 * that concern one drive reject null pointers, find the drive from the protocol pointer and pass
 * the call on. PowerOn derives the lock from whether a user password exists; after that the locked
 * and frozen flags and a count of wrong passwords decide which commands are accepted. Passwords
 * are compared as fixed-size, zero-padded blocks.
 */
#include "platform/devices/hdd_security/ata_security.h"

#include <cstring>

namespace host {

namespace {

// Shared by all drives, because PromptNotNeededFn receives no protocol pointer to pick one by.
bool gPromptNotNeeded = false;

AtaSecurityDrive &Owner(HDD_SECURITY_PROTOCOL *This) { return AtaSecurityDrive::From(This); }

EFI_STATUS EFIAPI GetSecurityStatusFn(HDD_SECURITY_PROTOCOL *This, UINT16 *Status) {
  if (This == nullptr || Status == nullptr) return EFI_INVALID_PARAMETER;
  *Status = Owner(This).Status();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI SetPasswordFn(HDD_SECURITY_PROTOCOL *This, BOOLEAN Master, UINT8 *Password, UINTN) {
  if (This == nullptr || Password == nullptr) return EFI_INVALID_PARAMETER;
  return Owner(This).SetPassword(Master != FALSE, Password);
}
EFI_STATUS EFIAPI UnlockFn(HDD_SECURITY_PROTOCOL *This, BOOLEAN Master, UINT8 *Password) {
  if (This == nullptr || Password == nullptr) return EFI_INVALID_PARAMETER;
  return Owner(This).Unlock(Master != FALSE, Password);
}
EFI_STATUS EFIAPI DisablePasswordFn(HDD_SECURITY_PROTOCOL *This, BOOLEAN Master, UINT8 *Password) {
  if (This == nullptr || Password == nullptr) return EFI_INVALID_PARAMETER;
  return Owner(This).DisablePassword(Master != FALSE, Password);
}
EFI_STATUS EFIAPI PromptNotNeededFn() { return gPromptNotNeeded ? EFI_SUCCESS : EFI_NOT_FOUND; }
EFI_STATUS EFIAPI GetPasswordFlagsFn(HDD_SECURITY_PROTOCOL *This, UINT32 *Flags) {
  if (This == nullptr || Flags == nullptr) return EFI_INVALID_PARAMETER;
  *Flags = Owner(This).PasswordFlags();
  return EFI_SUCCESS;
}

}  // namespace

AtaSecurityDrive::AtaSecurityDrive(std::string master, bool master_high, uint32_t bus_type)
    : master_high_(master_high), master_(FromText(master)) {
  // The list fills the protocol by position, so it must follow the member order of
  // HDD_SECURITY_PROTOCOL; a nullptr entry has no implementation here.
  bound_.proto = {GetSecurityStatusFn, SetPasswordFn, UnlockFn, DisablePasswordFn, PromptNotNeededFn, nullptr, GetPasswordFlagsFn,
                  nullptr, bus_type, nullptr, nullptr};
  bound_.owner = this;
}

EFI_STATUS AtaSecurityDrive::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  EFI_GUID guid = HDD_SECURITY_PROTOCOL_GUID;
  return bs->InstallProtocolInterface(handle, &guid, EFI_NATIVE_INTERFACE, &bound_.proto);
}

AtaSecurityDrive &AtaSecurityDrive::From(HDD_SECURITY_PROTOCOL *This) {
  // The protocol is the first member of the record that names its drive.
  return *reinterpret_cast<Bound *>(This)->owner;
}

void AtaSecurityDrive::SetPromptNotNeeded(bool value) { gPromptNotNeeded = value; }

// Text longer than a Password is cut, and shorter text keeps the zeros of p{} behind it.
AtaSecurityDrive::Password AtaSecurityDrive::FromText(const std::string &text) {
  Password p{};
  std::memcpy(p.data(), text.data(), std::min(text.size(), p.size()));
  return p;
}

// Reads a whole Password however short the typed text is, so the buffer must be that large, and
// zero-filled after the text to equal one made by FromText.
AtaSecurityDrive::Password AtaSecurityDrive::FromBuffer(const uint8_t *password) {
  Password p{};
  std::memcpy(p.data(), password, p.size());
  return p;
}

// Skips the locked and frozen checks of SetPassword and does not lock the drive; the lock follows
// at the next PowerOn.
void AtaSecurityDrive::SetUserPassword(const std::string &text) { user_ = FromText(text); }

void AtaSecurityDrive::PowerOn() {
  // A drive with a user password comes up locked, one without comes up open. The freeze and the
  // count of wrong passwords end here; a successful Unlock clears neither.
  locked_ = user_.has_value();
  frozen_ = false;
  attempts_ = 0;
}

void AtaSecurityDrive::FreezeLock() {
  // A locked drive cannot be frozen.
  if (!locked_) frozen_ = true;
}

// After PowerOn with a user password the bits are supported, enabled and locked; a successful
// Unlock takes away just the locked bit.
uint16_t AtaSecurityDrive::Status() const {
  if (!supported_) return 0;
  uint16_t s = HDD_SECURITY_SUPPORTED;
  if (user_) s |= HDD_SECURITY_ENABLED;
  if (locked_) s |= HDD_SECURITY_LOCKED;
  if (frozen_) s |= HDD_SECURITY_FROZEN;
  if (attempts_ >= kAttemptLimit) s |= HDD_SECURITY_COUNT_EXPIRED;
  return s;
}

// Reports the condition that Matches applies to the master password, so a caller can tell
// beforehand whether trying it makes sense.
uint32_t AtaSecurityDrive::PasswordFlags() const { return master_high_ ? HDD_PASSWORD_MASTER_USABLE : 0; }

bool AtaSecurityDrive::Matches(bool master, const uint8_t *password) {
  Password given = FromBuffer(password);
  // Without master_high_ even the right master password fails and uses up an attempt, as does any
  // user password when none is set. The count stops at kAttemptLimit.
  bool ok = master ? master_high_ && given == master_ : (user_ && given == *user_);
  if (!ok && attempts_ < kAttemptLimit) ++attempts_;
  return ok;
}

EFI_STATUS AtaSecurityDrive::SetPassword(bool master, const uint8_t *password) {
  if (!supported_) return EFI_UNSUPPORTED;
  // SECURITY SET PASSWORD is aborted while locked or frozen.
  if (locked_ || frozen_) return EFI_ACCESS_DENIED;
  // Neither branch touches locked_: a new user password leaves the drive open until the next
  // PowerOn.
  if (master)
    master_ = FromBuffer(password);
  else
    user_ = FromBuffer(password);
  return EFI_SUCCESS;
}

EFI_STATUS AtaSecurityDrive::Unlock(bool master, const uint8_t *password) {
  if (!supported_) return EFI_UNSUPPORTED;
  // The limit is tested before the password, so once it is reached the right password is refused
  // too, until PowerOn resets the count.
  if (frozen_ || attempts_ >= kAttemptLimit) return EFI_ACCESS_DENIED;
  if (!Matches(master, password)) return EFI_ACCESS_DENIED;
  locked_ = false;
  return EFI_SUCCESS;
}

EFI_STATUS AtaSecurityDrive::DisablePassword(bool master, const uint8_t *password) {
  if (!supported_) return EFI_UNSUPPORTED;
  // Unlike Unlock, this refuses a locked drive, so the order is Unlock first, then
  // DisablePassword.
  if (locked_ || frozen_ || attempts_ >= kAttemptLimit) return EFI_ACCESS_DENIED;
  // With nothing to remove, the given password is not compared and no attempt is used.
  if (!user_) return EFI_SUCCESS;
  if (!Matches(master, password)) return EFI_ACCESS_DENIED;
  // The master password stays; with user_ empty, the next PowerOn leaves the drive unlocked.
  user_.reset();
  return EFI_SUCCESS;
}

}  // namespace host
