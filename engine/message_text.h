// A question box's texts as string tokens: what a message box is given in
// place of an opcode. The engine's own prompts use its own package (handle
// all ones).
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

struct MESSAGE_TEXT {
  UINT16 Reserved0;
  UINT16 TitleToken;
  UINT32 Reserved1;
  EFI_HII_HANDLE HiiHandle;
  UINT16 TextToken;
  UINT8 Reserved2[6];
};
static_assert(sizeof(MESSAGE_TEXT) == 24);
