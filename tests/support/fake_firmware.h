// A minimal firmware for the support library's tests: pool from malloc with a
// live-buffer record and an injectable allocation failure, a handle database
// with open-protocol records, a variable store and configuration tables. It
// fills the library's table pointers for the life of the object.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "uefi/uefi.h"

namespace supporttest {

class FakeFirmware {
 public:
  FakeFirmware();
  ~FakeFirmware();
  FakeFirmware(const FakeFirmware &) = delete;
  FakeFirmware &operator=(const FakeFirmware &) = delete;

  EFI_SYSTEM_TABLE st{};
  EFI_BOOT_SERVICES bs{};
  EFI_RUNTIME_SERVICES rt{};
  std::vector<EFI_CONFIGURATION_TABLE> configuration;

  // Pool. The n-th AllocatePool from now fails when failAllocation is n (1 is
  // the next one); 0 never fails.
  std::set<void *> live;
  int failAllocation = 0;
  int allocations = 0;
  int frees = 0;
  std::vector<EFI_MEMORY_TYPE> poolTypes;
  EFI_STATUS freeStatus = EFI_SUCCESS;

  // Handles and protocols.
  EFI_HANDLE NewHandle();
  void Install(EFI_HANDLE handle, const EFI_GUID &guid, void *interface);
  void RecordOpen(EFI_HANDLE handle, const EFI_GUID &guid, EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes);
  int locateCalls = 0;
  int openInformationCalls = 0;

  // Variables. beforeGetVariable runs at the start of every GetVariable call.
  void SetVariable(const std::u16string &name, const EFI_GUID &guid, UINT32 attributes, std::vector<uint8_t> data);
  std::function<void(int call)> beforeGetVariable;
  EFI_STATUS forcedGetVariable = EFI_SUCCESS;  // returned instead of a read when not EFI_SUCCESS
  int getVariableCalls = 0;

  // Makes the configuration table vector the system table's.
  void PublishConfiguration();

  static FakeFirmware *current;

 private:
  struct Installed {
    EFI_HANDLE handle;
    EFI_GUID guid;
    void *interface;
    std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> opens;
  };
  struct Variable {
    std::u16string name;
    EFI_GUID guid;
    UINT32 attributes;
    std::vector<uint8_t> data;
  };
  std::deque<Installed> installed_;
  std::vector<Variable> variables_;
  std::deque<int> handles_;

  Installed *Find(EFI_HANDLE handle, const EFI_GUID &guid);
  void *Allocate(UINTN size);

  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer);
  static EFI_STATUS EFIAPI FreePool(VOID *buffer);
  static VOID EFIAPI CopyMem(VOID *destination, const VOID *source, UINTN length);
  static VOID EFIAPI SetMem(VOID *buffer, UINTN size, UINT8 value);
  static EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface);
  static EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID *protocol, VOID *registration, VOID **interface);
  static EFI_STATUS EFIAPI ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID ***buffer, UINTN *count);
  static EFI_STATUS EFIAPI OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID *protocol,
                                                    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries, UINTN *count);
  static EFI_STATUS EFIAPI GetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, VOID *data);
};

// UCS-2 text as UTF-8 for messages (non-ASCII characters as \uXXXX).
std::string Narrow(const std::u16string &text);

}  // namespace supporttest
