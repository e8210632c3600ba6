// Everything of our UEFI definitions that most driver files need.
#pragma once

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/device_path.h"
#include "uefi/protocols/console_control.h"
#include "uefi/protocols/graphics_output.h"
#include "uefi/protocols/loaded_image.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/protocols/simple_text_out.h"
#include "uefi/protocols/status_code.h"
#include "uefi/runtime_services.h"
#include "uefi/system_table.h"
