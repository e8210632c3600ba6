// HII package notifications of form packages: what the database reports
// while setup runs is queued and applied between iterations of the main loop.
#pragma once

#include "uefi/protocols/hii_database.h"

// Registered for new, removed and added form packages while the page model lives.
EFI_STATUS EFIAPI OnFormPackageNotify(UINT8 PackageType, const EFI_GUID *PackageGuid, const EFI_HII_PACKAGE_HEADER *Package,
                                      EFI_HII_HANDLE Handle, EFI_HII_DATABASE_NOTIFY_TYPE NotifyType);

// Ends a batch of package changes; EFI_UNSUPPORTED when no page model exists.
EFI_STATUS ApplyHiiChanges();
