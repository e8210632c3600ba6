// The simulated desktop board's fixed identities: the GUIDs of its variables
// and form sets, the size of its "Setup" variable and where each setting
// lives in it, and the engine variable indices its setup data uses.
#pragma once

#include <cstdint>

#include "uefi/base.h"
#include "uefi/runtime_services.h"

namespace sim {

// The board's "Setup" variable and its other form-set variables.
constexpr EFI_GUID kSetupGuid = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};
// The engine's own record (passwords, quiet boot).
constexpr EFI_GUID kEngineRecordGuid = {0xC811FA38, 0x42C8, 0x4579, {0xA9, 0xBB, 0x60, 0xE9, 0x4E, 0xDD, 0xFB, 0x34}};
constexpr EFI_GUID kHddSecurityGuid = {0x3DD0DE67, 0x02D7, 0x4129, {0x91, 0x4A, 0x9F, 0x37, 0x7C, 0xC3, 0x4B, 0x0D}};
constexpr EFI_GUID kLegacyDevOrderGuid = {0xA56074DB, 0x65FE, 0x45F7, {0xBD, 0x21, 0x2D, 0x2B, 0xDD, 0x8E, 0x96, 0x52}};
constexpr EFI_GUID kDynamicPageCountGuid = {0xB63BF800, 0xF267, 0x4F55, {0x92, 0x17, 0xE9, 0x7F, 0xB3, 0xB6, 0x98, 0x46}};
// The board's secure-boot setting and its change marker.
constexpr EFI_GUID kSecureBootSetupGuid = {0x4E1D9A5F, 0x27C3, 0x4B8A, {0x9C, 0x51, 0x0A, 0x6E, 0x3D, 0x72, 0x18, 0xB4}};
constexpr EFI_GUID kBoardVariableGuid = {0x4E1D9A60, 0x27C3, 0x4B8A, {0x9C, 0x51, 0x0A, 0x6E, 0x3D, 0x72, 0x18, 0xB4}};

// The static form set of the setup data and the board's form sets.
constexpr EFI_GUID kStaticFormSetGuid = {0x4E1D9A61, 0x27C3, 0x4B8A, {0x9C, 0x51, 0x0A, 0x6E, 0x3D, 0x72, 0x18, 0xB4}};
// The board's own settings (Main, Boot, Security) stand in the board's own
// form set, and the advanced settings in the second: the two form sets whose
// questions the front end's change log, favourites and search cover. Their
// forms keep distinct form ids.
constexpr EFI_GUID kBoardFormSetGuid = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
constexpr EFI_GUID kMainFormSetGuid = kBoardFormSetGuid;
constexpr EFI_GUID kAdvancedFormSetGuid = {0xB04535E3, 0x3004, 0x4946, {0x9E, 0xB7, 0x14, 0x94, 0x28, 0x98, 0x30, 0x53}};
constexpr EFI_GUID kBootFormSetGuid = kBoardFormSetGuid;
constexpr EFI_GUID kSecurityFormSetGuid = kBoardFormSetGuid;
constexpr EFI_GUID kToolFormSetGuid = {0x4E1D9A66, 0x27C3, 0x4B8A, {0x9C, 0x51, 0x0A, 0x6E, 0x3D, 0x72, 0x18, 0xB4}};
constexpr EFI_GUID kExitFormSetGuid = {0x4E1D9A67, 0x27C3, 0x4B8A, {0x9C, 0x51, 0x0A, 0x6E, 0x3D, 0x72, 0x18, 0xB4}};

constexpr uint16_t kSetupSize = 444;
constexpr uint16_t kEngineRecordSize = 81;
constexpr uint16_t kHddSecuritySize = 146;

// Byte offsets of the settings in "Setup".
namespace setup {
constexpr uint16_t kSvmMode = 0;
constexpr uint16_t kCoreBoost = 1;
constexpr uint16_t kGlobalCState = 2;
constexpr uint16_t kSecurityDevice = 9;   // TPM state block starts here
constexpr uint16_t kTpmDevice = 40;       // firmware or discrete TPM
constexpr uint16_t kHdAudio = 48;
constexpr uint16_t kOnboardLan = 49;
constexpr uint16_t kSerialPort = 50;
constexpr uint16_t kSataMode = 56;
constexpr uint16_t kSataHotPlug = 57;
constexpr uint16_t kNvmeRaid = 58;
constexpr uint16_t kLegacyUsb = 64;
constexpr uint16_t kXhciHandOff = 65;
constexpr uint16_t kUsbMassStorage = 66;
constexpr uint16_t kNetworkStack = 72;
constexpr uint16_t kIpv4Pxe = 73;
constexpr uint16_t kIpv6Pxe = 74;
constexpr uint16_t kFastBoot = 80;
constexpr uint16_t kNumLock = 81;
constexpr uint16_t kCsmChoice = 426;      // 0 auto, 1 enabled, 2 disabled
constexpr uint16_t kCsmState = 427;       // effective: 1 on, 2 off
constexpr uint16_t kCsmDefaults = 432;    // five bytes written with the CSM state
}  // namespace setup

// Offsets in the engine's own record.
constexpr uint16_t kUserPasswordOffset = 0;
constexpr uint16_t kAdminPasswordOffset = 40;
constexpr uint16_t kQuietBootOffset = 80;
constexpr uint8_t kPasswordChars = 20;

// Engine variable indices of the board's setup data. 1 to 23 are the engine's
// fixed positions; the board's own variables follow them.
namespace var {
constexpr uint32_t kSetup = 0;
constexpr uint32_t kLanguage = 1;
constexpr uint32_t kTimeout = 2;
constexpr uint32_t kUserDefaults = 3;
constexpr uint32_t kEngineRecord = 5;
constexpr uint32_t kHddSecurity = 6;
constexpr uint32_t kBootOrder = 7;
constexpr uint32_t kLegacyDevOrder = 8;
constexpr uint32_t kDynamicPageCount = 18;
constexpr uint32_t kDriverOrder = 23;
constexpr uint32_t kChangeMarker = 30;  // varstore id 0xF017
constexpr uint32_t kSecureBootSetup = 31;
constexpr uint32_t kWirl = 32;        // the fan settings
constexpr uint32_t kWirlConfig = 33;  // the fans' standard curves
constexpr uint32_t kCount = 34;
}  // namespace var

}  // namespace sim
