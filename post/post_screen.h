// The power-on screen: its start once graphics output, console control and
// text output exist, the post input preparation, and locating the graphics
// output that the engine draws on.
#pragma once

#include "uefi/base.h"

struct EFI_GRAPHICS_OUTPUT_PROTOCOL;
struct EFI_CONSOLE_CONTROL_PROTOCOL;

// The engine's graphics output (null when none) and console control. A
// non-null console control means that the post screen has been started.
extern EFI_GRAPHICS_OUTPUT_PROTOCOL *GraphicsOutput;
extern EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControl;

// Starts the power-on screen: takes the console control that the console
// notification found and clears the screen.
VOID InitPostScreen();
// Prepares the post input: starts the post key timer.
VOID PreparePostInput();
// Sets GraphicsOutput to the graphics output of the first handle that also
// carries a device path (null when there is none).
VOID LocateGraphicsOutput();
