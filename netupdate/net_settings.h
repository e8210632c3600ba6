// The network update client's settings: the update servers' host names.
#pragma once

#include "uefi/base.h"

// The update host while FTMActiveFlag is missing or 1, and the one for any
// other value of it.
constexpr const CHAR8 *NET_UPDATE_HOST_FIRST = "dlcdn.kellum.test";
constexpr const CHAR8 *NET_UPDATE_HOST_SECOND = "dlcdnets.kellum.test";
// The host that the DNS client's index lookup resolves (three labels).
constexpr const CHAR8 *NET_BUILTIN_UPDATE_HOST = "fwindex.kellum.test";
