// The IFR builder: a small host API that writes real HII form packages (IFR
// opcodes) and the string packages of their texts, as one package list ready
// for EFI_HII_DATABASE_PROTOCOL.NewPackageList. Tests and the simulated board
// build their form sets with it.
//
//   ifr::Builder b;
//   b.FormSet(kGuid, b.Str(u"Main"), b.Str(u"Main settings"), [&] {
//     b.DefaultStore(b.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
//     b.VarStore(kSetupGuid, 1, 16, "Setup");
//     b.Form(1, b.Str(u"Main"), [&] {
//       b.OneOf({.prompt = b.Str(u"Mode"), .id = 0x100, .varStore = 1, .varOffset = 0},
//               EFI_IFR_NUMERIC_SIZE_1, [&] {
//         b.Option(b.Str(u"Off"), ifr::Value::U8(0), EFI_IFR_OPTION_DEFAULT);
//         b.Option(b.Str(u"On"), ifr::Value::U8(1));
//       });
//     });
//   });
//   hiipack::Bytes list = b.PackageList();
//
// An opcode with a body opens a scope: the body's opcodes go inside it and
// the closing END is written when the body returns. Overloads without a body
// write the opcode without a scope. Conditions take the expression and the
// statements they govern in one body, in IFR order.
//
// Bad arguments (a value that does not fit its size, an opcode longer than
// 127 bytes, more than three class GUIDs) throw std::invalid_argument. The
// "broken output" calls write deliberately malformed IFR for robustness tests.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/hiipack/hiipack.h"
#include "uefi/ifr.h"

namespace ifr {

using hiipack::Bytes;
using Body = std::function<void()>;

// A typed value of a ONE_OF_OPTION or DEFAULT: the EFI_IFR_TYPE_* code and the
// bytes of its width.
struct Value {
  UINT8 type = EFI_IFR_TYPE_NUM_SIZE_8;
  Bytes bytes;

  static Value U8(uint8_t v);
  static Value U16(uint16_t v);
  static Value U32(uint32_t v);
  static Value U64(uint64_t v);
  static Value Bool(bool v);
  static Value Time(uint8_t hour, uint8_t minute, uint8_t second);
  static Value Date(uint16_t year, uint8_t month, uint8_t day);
  static Value String(EFI_STRING_ID id);
  static Value Ref(const EFI_HII_REF &ref);
  static Value Buffer(Bytes bytes);
  static Value Action(EFI_STRING_ID id);
  static Value Other();
  static Value Undefined();
};

// The question header shared by every question opcode.
struct Question {
  EFI_STRING_ID prompt = 0;
  EFI_STRING_ID help = 0;
  EFI_QUESTION_ID id = 0;
  EFI_VARSTORE_ID varStore = 0;
  UINT16 varOffset = 0;  // or, in a name/value varstore, the string id of the name
  UINT8 flags = 0;       // EFI_IFR_FLAG_*
};

struct FormMapMethod {
  EFI_STRING_ID title = 0;
  EFI_GUID method{};
};

class Builder {
 public:
  // ---- Strings of the form set (its own string packages) ----
  // A new id with its en-US text.
  EFI_STRING_ID Str(std::u16string_view enUs);
  // A new id with texts in several languages, e.g. {{"en-US", u"Yes"}, {"fr-FR", u"Oui"}}.
  EFI_STRING_ID Str(std::initializer_list<std::pair<std::string_view, std::u16string_view>> texts);
  // Sets or replaces the text of an id in one language.
  void SetStr(EFI_STRING_ID id, std::string_view language, std::u16string_view text);
  // Makes sure a (possibly empty) string package of that language is written.
  void AddLanguage(std::string_view language);

  // ---- Any opcode ----
  // Header and operands, without a scope.
  void Op(UINT8 opcode, std::span<const uint8_t> operands = {});
  // Header and operands with a scope holding what `body` writes, then END.
  void Op(UINT8 opcode, std::span<const uint8_t> operands, const Body &body);
  // Begin/end form of scopes.
  void Open(UINT8 opcode, std::span<const uint8_t> operands = {});
  void End();
  size_t Depth() const { return scopes_.size(); }

  // ---- Form set, storage and forms ----
  // With the platform-setup class GUID.
  void FormSet(const EFI_GUID &guid, EFI_STRING_ID title, EFI_STRING_ID help, const Body &body);
  void FormSet(const EFI_GUID &guid, EFI_STRING_ID title, EFI_STRING_ID help, const std::vector<EFI_GUID> &classGuids,
               const Body &body);
  void DefaultStore(EFI_STRING_ID name, EFI_DEFAULT_ID id);
  void VarStore(const EFI_GUID &guid, EFI_VARSTORE_ID id, UINT16 size, std::string_view name);
  void VarStoreNameValue(EFI_VARSTORE_ID id, const EFI_GUID &guid);
  void VarStoreEfi(EFI_VARSTORE_ID id, const EFI_GUID &guid, UINT32 attributes, UINT16 size, std::string_view name);
  void VarStoreDevice(EFI_STRING_ID devicePath);
  void Form(EFI_FORM_ID id, EFI_STRING_ID title, const Body &body);
  void FormMap(EFI_FORM_ID id, const std::vector<FormMapMethod> &methods, const Body &body);

  // ---- Statements ----
  void Subtitle(EFI_STRING_ID prompt, EFI_STRING_ID help = 0, UINT8 flags = 0);
  void Subtitle(EFI_STRING_ID prompt, EFI_STRING_ID help, UINT8 flags, const Body &body);
  void Text(EFI_STRING_ID prompt, EFI_STRING_ID help = 0, EFI_STRING_ID textTwo = 0);
  void Image(EFI_IMAGE_ID id);
  void Animation(EFI_ANIMATION_ID id);
  void ResetButton(EFI_STRING_ID prompt, EFI_STRING_ID help, EFI_DEFAULT_ID defaultId);
  void Locked();
  void ModalTag();

  // ---- Questions (the overloads with a body open the question's scope) ----
  // ONE_OF: flags hold the storage size (EFI_IFR_NUMERIC_SIZE_*) and display bits.
  void OneOf(const Question &q, UINT8 flags, const Body &options);
  void OneOf(const Question &q, UINT8 flags, UINT64 min, UINT64 max, UINT64 step, const Body &options);
  void Option(EFI_STRING_ID text, const Value &value, UINT8 flags = 0);  // flags: EFI_IFR_OPTION_DEFAULT(_MFG)
  void CheckBox(const Question &q, UINT8 flags = 0);  // flags: EFI_IFR_CHECKBOX_DEFAULT(_MFG)
  void CheckBox(const Question &q, UINT8 flags, const Body &body);
  void Numeric(const Question &q, UINT8 flags, UINT64 min, UINT64 max, UINT64 step);
  void Numeric(const Question &q, UINT8 flags, UINT64 min, UINT64 max, UINT64 step, const Body &body);
  void String(const Question &q, UINT8 minSize, UINT8 maxSize, UINT8 flags = 0);
  void String(const Question &q, UINT8 minSize, UINT8 maxSize, UINT8 flags, const Body &body);
  void Password(const Question &q, UINT16 minSize, UINT16 maxSize);
  void Password(const Question &q, UINT16 minSize, UINT16 maxSize, const Body &body);
  void Date(const Question &q, UINT8 flags = 0);
  void Date(const Question &q, UINT8 flags, const Body &body);
  void Time(const Question &q, UINT8 flags = 0);
  void Time(const Question &q, UINT8 flags, const Body &body);
  void OrderedList(const Question &q, UINT8 maxContainers, UINT8 flags, const Body &options);
  void Ref(const Question &q, EFI_FORM_ID form);                                      // 15 bytes
  void Ref2(const Question &q, EFI_FORM_ID form, EFI_QUESTION_ID target);               // 17 bytes
  void Ref3(const Question &q, EFI_FORM_ID form, EFI_QUESTION_ID target, const EFI_GUID &formSet);  // 33
  void Ref4(const Question &q, EFI_FORM_ID form, EFI_QUESTION_ID target, const EFI_GUID &formSet,
            EFI_STRING_ID devicePath);                                                  // 35 bytes
  void Ref5(const Question &q);                                                         // 13 bytes
  void Ref5(const Question &q, const Body &body);
  void Action(const Question &q, EFI_STRING_ID config);  // 15 bytes, with a question-config string
  void Action(const Question &q, EFI_STRING_ID config, const Body &body);
  void Action1(const Question &q);                       // 13 bytes

  // ---- Question modifiers ----
  void Default(EFI_DEFAULT_ID id, const Value &value);
  // A DEFAULT whose scope holds the value's expression (usually one ValueOf).
  void Default(EFI_DEFAULT_ID id, UINT8 type, const Body &body);
  void ValueOf(const Body &expression);  // VALUE
  void Read(const Body &expression);
  void Write(const Body &expression);
  void Refresh(UINT8 intervalSeconds);
  void RefreshId(const EFI_GUID &eventGroup);
  void Security(const EFI_GUID &permissions);

  // ---- Conditions and rules ----
  void SuppressIf(const Body &body);
  void GrayOutIf(const Body &body);
  void DisableIf(const Body &body);
  void InconsistentIf(EFI_STRING_ID error, const Body &body);
  void NoSubmitIf(EFI_STRING_ID error, const Body &body);
  void WarningIf(EFI_STRING_ID warning, UINT8 timeout, const Body &body);
  void Rule(UINT8 id, const Body &body);

  // ---- Expressions ----
  // Any expression opcode that has no operands (AND, OR, NOT, EQUAL, ADD,
  // TRUE, ONE, THIS, DUP, MID, CATENATE, CONDITIONAL, QUESTION_REF2, ...).
  void Expr(UINT8 opcode);
  void EqIdVal(EFI_QUESTION_ID q, UINT16 value);
  void EqIdId(EFI_QUESTION_ID q1, EFI_QUESTION_ID q2);
  void EqIdValList(EFI_QUESTION_ID q, const std::vector<UINT16> &values);
  void QuestionRef1(EFI_QUESTION_ID q);
  void QuestionRef3();
  void QuestionRef3(EFI_STRING_ID devicePath);
  void QuestionRef3(EFI_STRING_ID devicePath, const EFI_GUID &formSet);
  void RuleRef(UINT8 id);
  void Uint8(uint8_t v);
  void Uint16(uint16_t v);
  void Uint32(uint32_t v);
  void Uint64(uint64_t v);
  void StringRef1(EFI_STRING_ID id);
  void ToString(UINT8 format);
  void Find(UINT8 format);
  void Span(UINT8 flags);
  void Get(EFI_VARSTORE_ID varStore, UINT16 offsetOrName, UINT8 type);
  void Set(EFI_VARSTORE_ID varStore, UINT16 offsetOrName, UINT8 type);
  void Match2(const EFI_GUID &syntax);
  void Map(const Body &pairs);

  // ---- GUID opcodes and the class extension ----
  void GuidOp(const EFI_GUID &guid, std::span<const uint8_t> data = {});
  void Label(UINT16 number);
  void Banner(EFI_STRING_ID title, UINT16 line, UINT8 alignment);
  void Timeout(UINT16 seconds);
  void Class(UINT16 formSetClass);
  void SubClass(UINT16 subClass);

  // ---- Broken output, for robustness tests ----
  void Raw(std::span<const uint8_t> bytes);
  // An opcode byte, a length byte as given (any value, scope bit included)
  // and then `rest` as it stands.
  void RawOp(UINT8 opcode, UINT8 lengthByte, std::span<const uint8_t> rest = {});
  // Runs `oneOpcode` (which writes one opcode) and cuts it to `length`
  // bytes, the length field saying so; the two header bytes always stay,
  // so a length of 0 or 1 leaves a header that claims 0 or 1 byte.
  void Truncated(UINT8 length, const Body &oneOpcode);
  void ExtraEnd();    // an END that closes no scope
  void DropScope();   // forgets the innermost open scope: its END is never written
  size_t Mark() const { return ifr_.Size(); }  // the current offset in the IFR
  void PatchU8(size_t at, UINT8 v) { ifr_.PatchU8(at, v); }
  void PatchU16(size_t at, UINT16 v) { ifr_.PatchU16(at, v); }
  void PatchU32(size_t at, UINT32 v) { ifr_.PatchU32(at, v); }

  // ---- Output ----
  const Bytes &Ifr() const { return ifr_.Data(); }
  Bytes FormPackage() const;
  // en-US first, then the other languages in the order they were first used.
  std::vector<Bytes> StringPackages() const;
  // Form package, string packages, END. The list GUID is the first FORM_SET's
  // GUID unless SetPackageListGuid gave another.
  Bytes PackageList() const;
  void SetPackageListGuid(const EFI_GUID &guid) { listGuid_ = guid; }

 private:
  void Emit(UINT8 opcode, std::span<const uint8_t> operands, bool scope);
  void Scoped(UINT8 opcode, std::span<const uint8_t> operands, const Body &body);
  std::map<EFI_STRING_ID, std::u16string> &Language(std::string_view language);

  hiipack::ByteWriter ifr_;
  std::vector<size_t> scopes_;  // offsets of the opcodes whose scope is open
  std::vector<std::string> languages_;
  std::map<std::string, std::map<EFI_STRING_ID, std::u16string>, std::less<>> strings_;
  EFI_STRING_ID nextString_ = 1;
  std::optional<EFI_GUID> listGuid_;
  std::optional<EFI_GUID> firstFormSet_;
};

// Corruptions of an encoded package list, for robustness tests. Indices count
// the packages after the list header, the END package included.
namespace broken {
// Size offset of the index-th package (std::out_of_range when there is none).
size_t PackageOffset(const Bytes &list, size_t index);
// Rewrites the 24-bit length of the index-th package, e.g. to run past the list.
void SetPackageLength(Bytes &list, size_t index, uint32_t length);
// Rewrites the package list's own length.
void SetListLength(Bytes &list, uint32_t length);
// Removes the END package (the list length follows).
void DropEndPackage(Bytes &list);
}  // namespace broken

}  // namespace ifr
