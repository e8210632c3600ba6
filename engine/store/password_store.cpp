#include "engine/store/password_store.h"

#include "engine/hooks.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/password_hash.h"

VOID UpperCaseLetters(CHAR16 *Buffer, UINTN Count) {
  if (Buffer == nullptr) return;
  for (UINTN i = 0; i < Count; ++i)
    if (Buffer[i] >= u'a' && Buffer[i] <= u'z') Buffer[i] = static_cast<CHAR16>(Buffer[i] - (u'a' - u'A'));
}

VOID EncodePassword(VOID *Password, VOID *Size) {
  UINTN size = reinterpret_cast<UINTN>(Size);
  if (Password == nullptr || size == 0) return;
  CHAR16 *text = static_cast<CHAR16 *>(Password);
  if (size != PASSWORD_FIELD_SIZE) {
    SecureZero(Password, size);
    for (UINTN i = 0; i < size; ++i) static_cast<UINT8 *>(Password)[i] = 0xFF;
    TraceFailure("encoding a password field of another size", EFI_BAD_BUFFER_SIZE);
    return;
  }
  CHAR16 typed[PASSWORD_MAX_CHARS];
  CopyBytes(typed, text, sizeof(typed));
  UpperCaseLetters(typed, PASSWORD_MAX_CHARS);
  UINT8 field[PASSWORD_FIELD_SIZE];
  EFI_STATUS status = IsPasswordFieldEmpty(typed, sizeof(typed)) ? EFI_SUCCESS : HashPasswordField(typed, PASSWORD_MAX_CHARS, field);
  SecureZero(typed, sizeof(typed));
  if (IsPasswordFieldEmpty(text, size)) return;
  if (EFI_ERROR(status)) {
    // A text that cannot be hashed is never stored as it stands.
    TraceFailure("hashing a password", status);
    for (UINTN i = 0; i < size; ++i) static_cast<UINT8 *>(Password)[i] = 0xFF;
    return;
  }
  CopyBytes(Password, field, PASSWORD_FIELD_SIZE);
  SecureZero(field, sizeof(field));
}

BOOLEAN IsRefusedPasswordField(const VOID *Field, UINTN Size) {
  if (Field == nullptr || Size == 0) return FALSE;
  for (UINTN i = 0; i < Size; ++i)
    if (static_cast<const UINT8 *>(Field)[i] != 0xFF) return FALSE;
  return TRUE;
}

CHAR16 *CopyEncodedPassword(CHAR16 *Text, UINTN Size) {
  if (Text == nullptr || Size < sizeof(CHAR16) || Text[0] == 0) return Text;
  CHAR16 *copy = static_cast<CHAR16 *>(AllocZeroPool(Size));
  if (copy == nullptr) return nullptr;
  CopyBytes(copy, Text, Size);
  RunEncodePasswordHook(copy, reinterpret_cast<VOID *>(Size));
  if (IsRefusedPasswordField(copy, Size)) {
    TraceFailure("encoding a password for its field", EFI_DEVICE_ERROR);
    SecureFreePool(reinterpret_cast<VOID **>(&copy), Size);
    return nullptr;
  }
  return copy;
}

BOOLEAN VerifyPassword(const VOID *Field, UINTN FieldSize, const CHAR16 *Typed, UINTN MaxChars) {
  if (Field == nullptr || Typed == nullptr || FieldSize != PASSWORD_FIELD_SIZE) return FALSE;
  if (IsPasswordFieldEmpty(Field, FieldSize)) return FALSE;
  CHAR16 text[PASSWORD_MAX_CHARS + 1];
  ZeroBytes(text, sizeof(text));
  for (UINTN i = 0; i < MaxChars && i < PASSWORD_MAX_CHARS && Typed[i] != 0; ++i) text[i] = Typed[i];
  UpperCaseLetters(text, PASSWORD_MAX_CHARS);
  BOOLEAN same = FALSE;
  if (text[0] == 0) {
    same = FALSE;
  } else if (IsHashedPasswordField(Field, FieldSize)) {
    same = VerifyHashedPasswordField(Field, FieldSize, text, PASSWORD_MAX_CHARS);
  } else {
    // A platform's own encoding: the field is what the hook makes of the text.
    // Under the default hook (a new salt each time) nothing matches here.
    RunEncodePasswordHook(text, reinterpret_cast<VOID *>(PASSWORD_FIELD_SIZE));
    same = ConstantTimeEqual(text, Field, PASSWORD_FIELD_SIZE);
  }
  SecureZero(text, sizeof(text));
  return same;
}

VOID *ReadPasswordRecord(UINTN *Size) {
  *Size = 0;
  if (gVariableCache != nullptr && gVariableCacheCount > VAR_INDEX_ENGINE_SETUP) {
    const VARIABLE_CACHE_ENTRY &entry = gVariableCache[VAR_INDEX_ENGINE_SETUP];
    if (entry.Buffer != nullptr && entry.Size == ENGINE_SETUP_RECORD_SIZE) {
      VOID *copy = AllocPool(entry.Size);
      if (copy == nullptr) return nullptr;
      CopyBytes(copy, entry.Buffer, entry.Size);
      *Size = entry.Size;
      return copy;
    }
  }
  return GetVariableByIndex(VAR_INDEX_ENGINE_SETUP, Size);
}

EFI_STATUS StorePassword(UINTN Offset, const CHAR16 *Text) {
  if (Offset != PASSWORD_USER_OFFSET && Offset != PASSWORD_ADMINISTRATOR_OFFSET) return EFI_INVALID_PARAMETER;
  if (gVariableCache == nullptr || gVariableCacheCount <= VAR_INDEX_ENGINE_SETUP ||
      gVariableCache[VAR_INDEX_ENGINE_SETUP].Size != ENGINE_SETUP_RECORD_SIZE)
    return EFI_NOT_READY;
  CHAR16 field[PASSWORD_MAX_CHARS];
  ZeroBytes(field, sizeof(field));
  for (UINTN i = 0; Text != nullptr && i < PASSWORD_MAX_CHARS && Text[i] != 0; ++i) field[i] = Text[i];
  UpperCaseLetters(field, PASSWORD_MAX_CHARS);
  if (field[0] != 0) RunEncodePasswordHook(field, reinterpret_cast<VOID *>(PASSWORD_FIELD_SIZE));
  if (IsRefusedPasswordField(field, sizeof(field))) {
    SecureZero(field, sizeof(field));
    return EFI_DEVICE_ERROR;  // never stored: no text verifies against it
  }
  EFI_STATUS status = WriteCachedValue(VAR_INDEX_ENGINE_SETUP, Offset, PASSWORD_FIELD_SIZE, field);
  SecureZero(field, sizeof(field));
  return status;
}
