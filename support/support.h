// The firmware support library: table pointers, pool, device paths, variable
// reads, configuration tables and HOBs, status codes, controller names and the
// UCS-2 text formatter.
#pragma once

#include "support/controller_name.h"
#include "support/device_path_util.h"
#include "support/firmware_tables.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/report_status.h"
#include "support/tables.h"
#include "support/variable.h"
