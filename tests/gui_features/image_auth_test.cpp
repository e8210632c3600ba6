// Authentication of firmware images signed by the capsule maker with the
// build's board key (which the simulated board trusts) and with another key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/pages/features/image_auth.h"
#include "platform/platform.h"
#include "support/tables.h"
#include "tools/capsule/capsule_image.h"
#include "uefi/image_authentication.h"

namespace {

using capsule::Bytes;

class ImageAuth : public ::testing::Test {
 protected:
  ImageAuth() { SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable()); }
  EFI_STATUS Check(const Bytes &data) {
    Bytes exact(data);
    const VOID *payload = nullptr;
    UINTN size = 0;
    EFI_STATUS s = AuthenticateFirmwareImage(exact.data(), exact.size(), &payload, &size);
    if (!EFI_ERROR(s)) {
      EXPECT_EQ(static_cast<const uint8_t *>(payload), exact.data() + FW_AUTH_HEADER_BYTES);
      EXPECT_EQ(size, exact.size() - FW_AUTH_HEADER_BYTES);
    }
    return s;
  }
  host::Platform platform_;
};

TEST_F(ImageAuth, TheBoardKeysDigestIsTheOneTheBoardTrusts) {
  ASSERT_EQ(TrustedUpdateKeyCount, 1u);
  Bytes digest = capsule::PublicKeyDigest(BOARD_UPDATE_KEY);
  EXPECT_EQ(std::memcmp(digest.data(), TrustedUpdateKeyDigests[0], 32), 0);
}

TEST_F(ImageAuth, OnlyAnUnchangedImageSignedByTheBoardKeyIsAccepted) {
  const Bytes image = capsule::WrapInCapsule(capsule::BoardImage({}));
  const Bytes signedImage = capsule::Sign(image, BOARD_UPDATE_KEY);
  EXPECT_EQ(Check(signedImage), EFI_SUCCESS);

  Bytes changedPayload = signedImage;
  changedPayload[FW_AUTH_HEADER_BYTES + 100] ^= 1;
  Bytes changedCount = signedImage;
  changedCount[0] ^= 1;
  Bytes changedSignature = signedImage;
  changedSignature[FW_AUTH_SIGNATURE_OFFSET + 7] ^= 0x40;
  Bytes otherKeyInRecord = capsule::Sign(image, OTHER_UPDATE_KEY);
  // The board's modulus put in a record signed by the other key.
  Bytes swappedKey = otherKeyInRecord;
  std::memcpy(swappedKey.data() + FW_AUTH_PUBLIC_KEY_OFFSET, signedImage.data() + FW_AUTH_PUBLIC_KEY_OFFSET, FW_AUTH_RSA2048_BYTES);
  Bytes longer = signedImage;
  longer.push_back(0);
  Bytes lyingLength = signedImage;
  lyingLength[FW_AUTH_CERT_LENGTH_OFFSET] += 8;
  Bytes shortLength = signedImage;
  shortLength[FW_AUTH_CERT_LENGTH_OFFSET] -= 8;
  Bytes otherCertType = signedImage;
  otherCertType[FW_AUTH_CERT_GUID_OFFSET] ^= 1;
  struct Case {
    const char *name;
    Bytes data;
  } cases[] = {
      {"a byte of the image changed", changedPayload},
      {"the monotonic count changed", changedCount},
      {"the signature changed", changedSignature},
      {"another key", otherKeyInRecord},
      {"the board's key with another key's signature", swappedKey},
      {"a byte added", longer},
      {"an unsigned image", image},
      {"a certificate cut short", Bytes(signedImage.begin(), signedImage.begin() + 300)},
      {"the record alone", Bytes(signedImage.begin(), signedImage.begin() + FW_AUTH_HEADER_BYTES)},
      {"a certificate length that lies (longer)", lyingLength},
      {"a certificate length that lies (shorter)", shortLength},
      {"another certificate type", otherCertType},
      {"nothing", Bytes(1, 0)},
  };
  for (const Case &c : cases) EXPECT_EQ(Check(c.data), EFI_SECURITY_VIOLATION) << c.name;
}

TEST_F(ImageAuth, TheFlashDriverIsLookedForOnlyInAnAuthenticatedImage) {
  Bytes image = capsule::WrapInCapsule(capsule::BoardImage({.driver = {'M', 'Z', 'o', 'k'}}));
  Bytes good = capsule::Sign(image, BOARD_UPDATE_KEY);
  const VOID *payload = nullptr, *driver = nullptr;
  UINTN payloadSize = 0, driverSize = 0;
  ASSERT_EQ(FindAuthenticatedFlashDriver(good.data(), good.size(), &payload, &payloadSize, &driver, &driverSize), EFI_SUCCESS);
  EXPECT_EQ(std::string(static_cast<const char *>(driver), driverSize), "MZok");
  EXPECT_EQ(payloadSize, image.size());
  EXPECT_EQ(std::memcmp(payload, image.data(), image.size()), 0);
  Bytes other = capsule::Sign(image, OTHER_UPDATE_KEY);
  driver = nullptr;
  EXPECT_EQ(FindAuthenticatedFlashDriver(other.data(), other.size(), &payload, &payloadSize, &driver, &driverSize), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(FindAuthenticatedFlashDriver(image.data(), image.size(), &payload, &payloadSize, &driver, &driverSize), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(driver, nullptr);
}

}  // namespace
