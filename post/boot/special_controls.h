// The special controls of setup: questions whose leading condition tests a
// variable of the setup data's special-control table get an action when they
// are chosen in the text browser: boot an option now, run one of the setup
// actions, call the form's driver, choose a legacy device group, fill the
// hard-disk security record, driver health, or boot a firmware-volume file or
// one of a list of file paths.
#pragma once

#include "interfaces/driver/front_end_actions.h"
#include "uefi/base.h"

struct CONTROL_RECORD;

// The special-control table record's flag bits (its attribute field) and
// kinds (its varstore id field).
constexpr UINT32 SPECIAL_FLAG_KIND = 0x01;
constexpr UINT32 SPECIAL_FLAG_FV_FILE = 0x02;
constexpr UINT32 SPECIAL_FLAG_FILE_PATHS = 0x04;

enum SPECIAL_KIND : UINT32 {
  SPECIAL_KIND_BOOT_NOW = 1,
  SPECIAL_KIND_SETUP_ACTION = 2,
  SPECIAL_KIND_DRIVER_CALLBACK = 3,
  SPECIAL_KIND_LEGACY_GROUP = 7,
  SPECIAL_KIND_HDD_SECURITY = 8,
  SPECIAL_KIND_HEALTH_DRIVER = 16,
  SPECIAL_KIND_HEALTH_CONTROLLER = 17,
};

// One row of the setup actions: an action code and what it runs (the front
// end's command behind it). The table ends with code 255.
struct SPECIAL_ACTION_ROW {
  UINT8 Code;
  FRONT_END_ACTION Action;
};
constexpr UINT8 SPECIAL_ACTION_END = 255;
extern const SPECIAL_ACTION_ROW SpecialActionTable[];

// Runs the row of Code (the first match); FALSE when the table has none.
BOOLEAN RunSpecialAction(UINT8 Code);

// The action of a special control chosen in the text browser: 1 when the
// control's action was carried out or refused as an action, 0 otherwise.
UINT8 HandleSpecialControl(CONTROL_RECORD *Control);
