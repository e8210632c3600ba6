// The platform's image-resource protocol: pictures of image packages by
// package GUID and image id. The bytes it returns stay its own. The slots
// this driver calls are named; the others belong to the provider.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID IMAGE_RESOURCE_PROTOCOL_GUID = {0xde97c321, 0x8c29, 0x4aa7, {0x85, 0x43, 0x18, 0xf4, 0xc3, 0x94, 0x9a, 0x18}};

// The kind the front end passes to the indexed member.
constexpr UINT32 IMAGE_RESOURCE_KIND_PICTURE = 28;

struct IMAGE_RESOURCE_PROTOCOL {
  VOID *Reserved0[15];
  // Makes a package's pictures available while a user of them runs, and
  // takes them back afterwards (the front end's package around its stay).
  EFI_STATUS(EFIAPI *ActivatePackage)(const EFI_GUID *Package);
  EFI_STATUS(EFIAPI *DeactivatePackage)(const EFI_GUID *Package);
  // The picture of an image id; EFI_NOT_FOUND when the package has none.
  EFI_STATUS(EFIAPI *GetImage)(const EFI_GUID *Package, UINT16 ImageId, VOID **Data, UINTN *Size);
  VOID *Reserved18;
  // The same for the ids of the provider's indexed ranges.
  EFI_STATUS(EFIAPI *GetIndexedImage)(const EFI_GUID *Package, UINT16 ImageId, UINT32 Kind, INT32 Index, VOID **Data, UINTN *Size);
};
static_assert(offsetof(IMAGE_RESOURCE_PROTOCOL, ActivatePackage) == 0x78);
static_assert(offsetof(IMAGE_RESOURCE_PROTOCOL, GetImage) == 0x88);
static_assert(offsetof(IMAGE_RESOURCE_PROTOCOL, GetIndexedImage) == 0x98);
