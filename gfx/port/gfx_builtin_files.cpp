#include "gfx/port/gfx_file.h"

// The font's bytes, placed in the driver's data by the build.
extern const UINT8 gGfxBuiltinFontData[];
extern const UINT32 gGfxBuiltinFontSize;

const GFX_BUILTIN_FILE gGfxBuiltinFiles[] = {
    {"DroidSans.ttf", gGfxBuiltinFontData, gGfxBuiltinFontSize},
};
const UINTN gGfxBuiltinFileCount = sizeof(gGfxBuiltinFiles) / sizeof(gGfxBuiltinFiles[0]);
