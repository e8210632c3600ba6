// The simulated board's secure-boot keys: PK, KEK, db and dbx as signature
// lists of the certificates made at build time and of SHA-256 digests, with
// their default variables, and the platform's hashing service.
#pragma once

#include <vector>

#include "platform/runtime/nvram_file.h"
#include "uefi/boot_services.h"

namespace sim {

// PK equals PKDefault, KEK is KEKDefault with one more list, db is dbDefault
// (its certificate) with a list of image digests, dbx equals dbxDefault.
void AddSecureBootKeys(std::vector<host::Variable> &variables);
// Installs PLATFORM_HASH_PROTOCOL (SHA-256) on a new handle.
EFI_STATUS InstallBoardHash(EFI_BOOT_SERVICES *bs);

}  // namespace sim
