// The pictures the front end's pages name: image ids of the front end's
// image package (FRONT_END_IMAGE_PACKAGE), which the platform's
// image-resource protocol serves. A set of a button is its normal, hover
// and focused picture, at consecutive ids.
#pragma once

#include "uefi/base.h"

// The front end's image package.
constexpr EFI_GUID FRONT_END_PICTURE_PACKAGE = {0xcc5840d2, 0xd8ea, 0x459e, {0xba, 0xf4, 0x34, 0x9a, 0xc7, 0x10, 0xeb, 0xbe}};

// Offsets of the pictures inside a button's set.
constexpr UINT16 PICTURE_SET_NORMAL = 0;
constexpr UINT16 PICTURE_SET_HOVER = 1;
constexpr UINT16 PICTURE_SET_FOCUSED = 2;
constexpr UINT16 PICTURE_SET_SIZE = 3;

// The advanced mode's frame.
constexpr UINT16 PICTURE_FRAME_BACKGROUND = 16384;  // 1024 x 768
constexpr UINT16 PICTURE_FRAME_OVERLAY = 1;         // 1024 x 768, drawn over the background
constexpr UINT16 PICTURE_FRAME_PAGE = 2;            // 837 x 466, behind a page's rows
constexpr UINT16 PICTURE_FRAME_LOGO = 4;            // 67 x 14
constexpr UINT16 PICTURE_FRAME_TITLE = 5;           // 360 x 19
constexpr UINT16 PICTURE_FRAME_HELP_ICON = 6;       // 32 x 32
constexpr UINT16 PICTURE_FRAME_SEPARATOR = 768;     // 2 x 26
constexpr UINT16 PICTURE_FRAME_HARDWARE_ICON = 769;
constexpr UINT16 PICTURE_FRAME_TOP_MARK = 2563;

// The front page: its background and one set per button, in the order
// enter setup, leave, shell, boot priority, boot menu.
constexpr UINT16 PICTURE_FRONT_PAGE_BACKGROUND = 3000;  // 1024 x 768
constexpr UINT16 PICTURE_FRONT_PAGE_BUTTONS = 3010;     // 195 x 122 each
constexpr UINT16 PICTURE_FRONT_PAGE_BUTTON_COUNT = 5;

// The boot pages: the background both share, the exit button, the "Boot
// Order" tab and one set per device icon (hard disk, USB, the spare block,
// CD, floppy: the node ids 65543 to 65547 in order).
constexpr UINT16 PICTURE_BOOT_PAGE_BACKGROUND = 3040;  // 1024 x 768
constexpr UINT16 PICTURE_BOOT_PAGE_EXIT = 3041;        // 48 x 48 each
constexpr UINT16 PICTURE_BOOT_ORDER_TAB = 3044;        // 320 x 40 each
constexpr UINT16 PICTURE_BOOT_DEVICE_ROWS = 3050;      // 530 x 50 each
constexpr UINT16 PICTURE_BOOT_DEVICE_ROW_COUNT = 5;

// The two-state switch of the setup pages' rows (300 x 25 each): the half of
// the value shown filled, at consecutive ids: normal on, normal off,
// focused on, focused off, disabled on, disabled off.
constexpr UINT16 PICTURE_SWITCH_NORMAL_ON = 3080;
constexpr UINT16 PICTURE_SWITCH_NORMAL_OFF = 3081;
constexpr UINT16 PICTURE_SWITCH_FOCUSED_ON = 3082;
constexpr UINT16 PICTURE_SWITCH_FOCUSED_OFF = 3083;
constexpr UINT16 PICTURE_SWITCH_DISABLED_ON = 3084;
constexpr UINT16 PICTURE_SWITCH_DISABLED_OFF = 3085;
constexpr INT32 PICTURE_SWITCH_WIDTH = 300;
constexpr INT32 PICTURE_SWITCH_HEIGHT = 25;
