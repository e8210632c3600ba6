/*
 * Finds a controller's readable name by asking the drivers that manage it.
 * GetControllerNameByDriver walks the open records of each protocol on the controller and passes
 * matching agents to AskDriver until one gives a name.
 */
#include "support/controller_name.h"

#include "support/pool.h"
#include "support/tables.h"
#include "uefi/protocols/component_name.h"
#include "uefi/protocols/disk_io.h"

namespace {

// The name the driver Agent gives Controller (or its Child): Component Name 2
// in "en-US", then "en", then Component Name in "eng". A driver that answers
// success with no text counts as having no name.
BOOLEAN AskDriver(EFI_HANDLE agent, EFI_HANDLE controller, EFI_HANDLE child, CHAR16 **name) {
  VOID *interface = nullptr;
  if (!EFI_ERROR(gSupportBS->HandleProtocol(agent, &EFI_COMPONENT_NAME2_PROTOCOL_GUID, &interface)) && interface != nullptr) {
    auto *cn2 = static_cast<EFI_COMPONENT_NAME2_PROTOCOL *>(interface);
    static const CHAR8 *const kLanguages[] = {"en-US", "en"};
    for (const CHAR8 *language : kLanguages) {
      CHAR16 *text = nullptr;
      EFI_STATUS status = cn2->GetControllerName(cn2, controller, child, language, &text);
      if (!EFI_ERROR(status) && text != nullptr) {
        *name = text;
        return TRUE;
      }
    }
  }
  // Cleared so that the test below sees only this lookup's result.
  interface = nullptr;
  if (!EFI_ERROR(gSupportBS->HandleProtocol(agent, &EFI_COMPONENT_NAME_PROTOCOL_GUID, &interface)) && interface != nullptr) {
    auto *cn = static_cast<EFI_COMPONENT_NAME_PROTOCOL *>(interface);
    CHAR16 *text = nullptr;
    EFI_STATUS status = cn->GetControllerName(cn, controller, child, "eng", &text);
    if (!EFI_ERROR(status) && text != nullptr) {
      *name = text;
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

// On FALSE, Name is left unwritten. ChildMatched can be TRUE even then: the child was found, but
// no driver named it.
BOOLEAN GetControllerNameByDriver(EFI_HANDLE Controller, EFI_HANDLE Child, CHAR16 **Name, BOOLEAN *ChildMatched) {
  if (Name == nullptr) return FALSE;
  // A child is recorded in the entries its bus driver opened on its behalf; without a child, the
  // driver managing the controller itself is wanted.
  const UINT32 wanted = Child != nullptr ? EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER : EFI_OPEN_PROTOCOL_BY_DRIVER;
  EFI_GUID **protocols = nullptr;
  UINTN protocolCount = 0;
  if (EFI_ERROR(gSupportBS->ProtocolsPerHandle(Controller, &protocols, &protocolCount))) return FALSE;
  if (ChildMatched != nullptr) *ChildMatched = FALSE;

  BOOLEAN found = FALSE;
  for (UINTN p = 0; p < protocolCount && !found; ++p) {
    // Openers of Disk I/O are not asked on account of that protocol.
    if (protocols[p] == nullptr || GuidEquals(*protocols[p], EFI_DISK_IO_PROTOCOL_GUID)) continue;
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *entries = nullptr;
    UINTN entryCount = 0;
    if (EFI_ERROR(gSupportBS->OpenProtocolInformation(Controller, protocols[p], &entries, &entryCount))) continue;
    for (UINTN e = 0; e < entryCount && !found; ++e) {
      if (entries[e].Attributes != wanted) continue;
      if (Child != nullptr) {
        // Other children of the same controller have entries with the same attribute, so the
        // handle decides.
        if (entries[e].ControllerHandle != Child) continue;
        if (ChildMatched != nullptr) *ChildMatched = TRUE;
      }
      found = AskDriver(entries[e].AgentHandle, Controller, Child, Name);
    }
    // The firmware allocates a new entry array for each protocol; it is freed here whether or not
    // a name was found, before the outer loop tests found.
    FreeAndClear(&entries);
  }
  FreeAndClear(&protocols);
  return found ? TRUE : FALSE;
}
