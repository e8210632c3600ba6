#include "post/secure_boot.h"

#include "engine/forms/callbacks.h"
#include "engine/engine_globals.h"
#include "interfaces/board/platform_hash.h"
#include "support/base_lib.h"
#include "support/browser_data.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/image_authentication.h"
#include "uefi/runtime_services.h"

namespace {

constexpr CHAR16 SECURE_VAR_PRESENT_NAME[] = u"SecureVarPresent";
constexpr UINTN LIST_MIN_SIZE = 45;
// A list whose first signature can hold a certificate.
constexpr UINTN CERTIFICATE_LIST_MIN_SIZE = 76;

struct SECURE_KEY_NAME {
  const CHAR16 *Name;
  const EFI_GUID *Guid;
  const CHAR16 *DefaultName;
};

// In state order.
const SECURE_KEY_NAME SECURE_KEY_NAME_TABLE[SECURE_KEY_COUNT] = {
    {u"dbx", &EFI_IMAGE_SECURITY_DATABASE_GUID, u"dbxDefault"}, {u"dbt", &EFI_IMAGE_SECURITY_DATABASE_GUID, u"dbtDefault"},
    {u"dbr", &EFI_IMAGE_SECURITY_DATABASE_GUID, u"dbrDefault"}, {u"db", &EFI_IMAGE_SECURITY_DATABASE_GUID, u"dbDefault"},
    {u"KEK", &EFI_GLOBAL_VARIABLE, u"KEKDefault"},              {u"PK", &EFI_GLOBAL_VARIABLE, u"PKDefault"},
};

const EFI_GUID *const ACCEPTED_SIGNATURE_TYPES[] = {
    &EFI_CERT_X509_SHA256_GUID, &EFI_CERT_X509_SHA384_GUID,    &EFI_CERT_X509_SHA512_GUID,
    &EFI_CERT_SHA256_GUID,      &EFI_CERT_X509_GUID,           &EFI_CERT_RSA2048_GUID,
    &EFI_CERT_RSA2048_SHA256_GUID, &EFI_CERT_RSA2048_SHA1_GUID, &EFI_CERT_EXTERNAL_MANAGEMENT_GUID,
};

const PLATFORM_HASH_PROTOCOL *gHash = nullptr;

BOOLEAN AcceptedType(const UINT8 *List) {
  for (const EFI_GUID *type : ACCEPTED_SIGNATURE_TYPES)
    if (SameGuid(List + SIGNATURE_LIST_TYPE_OFFSET, type)) return TRUE;
  return FALSE;
}

// Walks the lists of a validated database: Visit(list, list size) until it
// returns TRUE or a list size falls outside Min .. the maximum.
template <class Fn>
VOID WalkLists(const UINT8 *Data, UINTN Size, UINTN Min, Fn Visit) {
  UINTN at = 0;
  while (Size - at >= SIGNATURE_LIST_HEADER_BYTES) {
    UINT32 listSize = ReadU32(Data + at + SIGNATURE_LIST_SIZE_OFFSET);
    if (listSize < Min || listSize > SIGNATURE_DATABASE_MAX_SIZE || listSize > Size - at) return;
    if (Visit(Data + at, listSize, at)) return;
    at += listSize;
  }
}

BOOLEAN HashSha256(const UINT8 *Data, UINTN Length, UINT8 Digest[32]) {
  if (gHash == nullptr) {
    if (gEngineBS == nullptr) return FALSE;
    VOID *found = nullptr;
    EFI_GUID guid = PLATFORM_HASH_PROTOCOL_GUID;
    if (EFI_ERROR(gEngineBS->LocateProtocol(&guid, nullptr, &found)) || found == nullptr) return FALSE;
    gHash = static_cast<const PLATFORM_HASH_PROTOCOL *>(found);
  }
  const UINT8 *pieces[1] = {Data};
  UINTN lengths[1] = {Length};
  EFI_STATUS status = gHash->Hash(gHash, &EFI_HASH_ALGORITHM_SHA256_GUID, 1, pieces, lengths, Digest);
  TraceFailure("hashing a certificate", status);
  return EFI_ERROR(status) ? FALSE : TRUE;
}

// The whole variable in a new pool buffer; null when it is absent or empty.
UINT8 *ReadKey(const SECURE_KEY_NAME &Key, UINTN *Size) {
  *Size = 0;
  EFI_GUID guid = *Key.Guid;
  EFI_STATUS status = gEngineRT->GetVariable(const_cast<CHAR16 *>(Key.Name), &guid, nullptr, Size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || *Size == 0) return nullptr;
  UINT8 *data = static_cast<UINT8 *>(AllocPool(*Size));
  if (data == nullptr) return nullptr;
  status = gEngineRT->GetVariable(const_cast<CHAR16 *>(Key.Name), &guid, nullptr, Size, data);
  if (EFI_ERROR(status)) {
    TraceFailure("reading a secure-boot key", status);
    FreeAndClear(&data);
  }
  return data;
}

VOID PushOne(const CHAR16 *Name, const EFI_GUID *Guid, UINTN Size) {
  UINT8 value[SECURE_KEY_COUNT] = {};
  UINTN size = Size;
  EFI_GUID guid = *Guid;
  EFI_STATUS status = gEngineRT->GetVariable(const_cast<CHAR16 *>(Name), &guid, nullptr, &size, value);
  if (EFI_ERROR(status) || size != Size) return;
  TraceFailure("passing a secure-boot variable to the browser", SetBrowserData(Name, Guid, size, value));
}

}  // namespace

EFI_STATUS ValidateSignatureDatabase(const VOID *Data, UINTN Size, UINTN *Count) {
  if (Count != nullptr) *Count = 0;
  if (Data == nullptr || Size == 0 || Size > SIGNATURE_DATABASE_MAX_SIZE) return EFI_SECURITY_VIOLATION;
  const UINT8 *bytes = static_cast<const UINT8 *>(Data);
  UINTN total = 0;
  UINTN at = 0;
  // The lists fill the data exactly: each one is its header and a whole
  // number of signatures, and nothing follows the last.
  while (at < Size) {
    if (Size - at < SIGNATURE_LIST_HEADER_BYTES) return EFI_SECURITY_VIOLATION;
    const UINT8 *list = bytes + at;
    UINT32 listSize = ReadU32(list + SIGNATURE_LIST_SIZE_OFFSET);
    UINT32 headerSize = ReadU32(list + SIGNATURE_LIST_HEADER_SIZE_OFFSET);
    UINT32 signatureSize = ReadU32(list + SIGNATURE_LIST_SIGNATURE_SIZE_OFFSET);
    if (listSize > Size - at || !AcceptedType(list) || listSize < LIST_MIN_SIZE || headerSize != 0 ||
        signatureSize < SIGNATURE_OWNER_BYTES || signatureSize > listSize - SIGNATURE_LIST_HEADER_BYTES ||
        (listSize - SIGNATURE_LIST_HEADER_BYTES) % signatureSize != 0)
      return EFI_SECURITY_VIOLATION;
    total += (listSize - SIGNATURE_LIST_HEADER_BYTES) / signatureSize;
    at += listSize;
  }
  if (Count != nullptr) *Count = total;
  return EFI_SUCCESS;
}

EFI_STATUS SecureKeyState(const UINT8 *Data, UINTN Size, const UINT8 *Default, UINTN DefaultSize, UINT8 *State) {
  *State = SECURE_KEY_ABSENT;
  if (Data == nullptr || Size == 0) return EFI_SUCCESS;
  EFI_STATUS status = ValidateSignatureDatabase(Data, Size, nullptr);
  if (EFI_ERROR(status)) return status;
  *State = SECURE_KEY_PRESENT;
  if (Default != nullptr && DefaultSize != 0 && DefaultSize <= Size) {
    WalkLists(Data, Size, LIST_MIN_SIZE, [&](const UINT8 *List, UINTN, UINTN At) {
      if (DefaultSize > Size - At || MemCompare(List, Default, DefaultSize) != 0) return FALSE;
      *State = DefaultSize < Size ? SECURE_KEY_DEFAULT_EXTENDED : SECURE_KEY_DEFAULT;
      return TRUE;
    });
  }
  WalkLists(Data, Size, CERTIFICATE_LIST_MIN_SIZE, [&](const UINT8 *List, UINTN, UINTN) {
    if (!SameGuid(List + SIGNATURE_LIST_TYPE_OFFSET, &EFI_CERT_RSA2048_GUID) && !SameGuid(List + SIGNATURE_LIST_TYPE_OFFSET, &EFI_CERT_X509_GUID))
      return FALSE;
    // Validated: the header size is 0 and the first signature fits the list.
    UINT32 signatureSize = ReadU32(List + SIGNATURE_LIST_SIGNATURE_SIZE_OFFSET);
    UINT8 digest[32];
    if (!HashSha256(List + SIGNATURE_LIST_HEADER_BYTES + SIGNATURE_OWNER_BYTES, signatureSize - SIGNATURE_OWNER_BYTES, digest)) return FALSE;
    for (const auto &reference : SecureBootReferenceDigests) {
      if (MemCompare(digest, reference, sizeof(digest)) == 0) {
        *State = SECURE_KEY_KNOWN_CERTIFICATE;
        return TRUE;
      }
    }
    return FALSE;
  });
  return EFI_SUCCESS;
}

EFI_STATUS UpdateSecureVarPresentStatus() {
  UINT8 states[SECURE_KEY_COUNT] = {};
  for (UINTN i = 0; i < SECURE_KEY_COUNT; ++i) {
    const SECURE_KEY_NAME &key = SECURE_KEY_NAME_TABLE[i];
    UINTN size = 0;
    UINT8 *data = ReadKey(key, &size);
    if (data == nullptr) continue;
    // The default is read into a buffer of the key's size: a longer one cannot match.
    UINT8 *fallback = static_cast<UINT8 *>(AllocPool(size));
    UINTN defaultSize = size;
    EFI_GUID global = EFI_GLOBAL_VARIABLE;
    if (fallback != nullptr &&
        EFI_ERROR(gEngineRT->GetVariable(const_cast<CHAR16 *>(key.DefaultName), &global, nullptr, &defaultSize, fallback)))
      FreeAndClear(&fallback);
    EFI_STATUS status = SecureKeyState(data, size, fallback, fallback != nullptr ? defaultSize : 0, &states[i]);
    FreeAndClear(&fallback);
    FreeAndClear(&data);
    if (EFI_ERROR(status)) {
      TraceFailure("a secure-boot key database", status);
      return status;
    }
  }
  EFI_GUID guid = SECURE_VAR_PRESENT_GUID;
  EFI_STATUS status =
      gEngineRT->SetVariable(const_cast<CHAR16 *>(SECURE_VAR_PRESENT_NAME), &guid, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(states), states);
  TraceFailure("writing SecureVarPresent", status);
  return PushSecureBootState();
}

VOID UpdateSecureVarPresent() {
  // The handler's caller has no use for the status (traced where it failed).
  (VOID)UpdateSecureVarPresentStatus();
}

EFI_STATUS PushSecureBootState() {
  BOOLEAN previous = CallbackRunning;
  CallbackRunning = TRUE;
  UINT8 states[SECURE_KEY_COUNT] = {};
  UINTN size = sizeof(states);
  EFI_GUID guid = SECURE_VAR_PRESENT_GUID;
  EFI_STATUS status = gEngineRT->GetVariable(const_cast<CHAR16 *>(SECURE_VAR_PRESENT_NAME), &guid, nullptr, &size, states);
  if (!EFI_ERROR(status)) status = SetBrowserData(SECURE_VAR_PRESENT_NAME, &SECURE_VAR_PRESENT_GUID, size, states);
  static const CHAR16 *const MODE_NAMES[] = {u"SetupMode", u"SecureBoot", u"VendorKeys", u"AuditMode", u"DeployedMode"};
  for (const CHAR16 *name : MODE_NAMES) PushOne(name, &EFI_GLOBAL_VARIABLE, 1);
  CallbackRunning = previous;
  return status;
}
