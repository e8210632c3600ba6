/*
 * Builds a stream of IFR opcodes together with its strings and packs both into an HII package
 * list. Most methods assemble operands in a local ByteWriter and hand them to Op, or to Scoped
 * when a body of nested opcodes follows; both lead to Emit, which adds the two-byte header and
 * appends to ifr_. scopes_ holds the scopes still open, so that an unbalanced body is noticed.
 * Strings gather per language in strings_, with languages_ keeping the order of first use.
 * PackageList puts the form package first and the string packages after it. The functions in
 * `broken` then damage a finished list in place.
 */
#include "tools/ifrbuilder/ifrbuilder.h"

#include <stdexcept>

namespace ifr {

namespace {

using hiipack::ByteWriter;

// Counts the two header bytes as well, which leaves at most 125 bytes of operands.
constexpr size_t kMaxOpLength = 0x7F;  // the 7-bit length field
// Language of the single-text Str, and the one StringPackages puts first.
constexpr const char *kEnglish = "en-US";

[[noreturn]] void Bad(const std::string &what) { throw std::invalid_argument(what); }

// Packs each part little-endian into the width at the same position; both lists must have the same
// number of entries, as the loop runs over the parts alone. Parts {2019, 1, 15} with widths {2, 1,
// 1} give E3 07 01 0F.
Value Typed(UINT8 type, std::initializer_list<uint64_t> parts, std::initializer_list<int> widths) {
  ByteWriter w;
  auto width = widths.begin();
  for (uint64_t v : parts) {
    for (int i = 0; i < *width; ++i) w.U8(uint8_t(v >> (8 * i)));
    ++width;
  }
  return Value{type, w.Take()};
}

// Whether v is representable in `bytes` bytes, as an unsigned or as a
// sign-extended negative number (signed decimal display).
bool Fits(uint64_t v, unsigned bytes) {
  // Also keeps the shifts below under 64 bits, beyond which they would be undefined.
  if (bytes >= 8) return true;
  const uint64_t high = v >> (8 * bytes);
  if (high == 0) return true;
  const uint64_t ones = ~uint64_t(0) >> (8 * bytes);
  // For one byte, -1 has all 56 high bits set and bit 7 set, so it fits. -129 ends in 0x7F: its
  // high bits are set too, but bit 7 is clear, and the truncated byte would read back as 127.
  return high == ones && ((v >> (8 * bytes - 1)) & 1);
}

// The 11 bytes that open the operands of every question: five 16-bit fields and the flags. Their
// order is the binary layout and must not change.
void PutQuestion(ByteWriter &w, const Question &q) {
  w.U16(q.prompt).U16(q.help).U16(q.id).U16(q.varStore).U16(q.varOffset).U8(q.flags);
}

// The question, flags, minimum, maximum and step of a NUMERIC or ONE_OF, in
// the size the flags select.
Bytes RangeOperands(const Question &q, UINT8 flags, UINT64 min, UINT64 max, UINT64 step) {
  // The size bits hold the exponent of the width: 0, 1, 2 and 3 select 1, 2, 4 and 8 bytes.
  const unsigned bytes = 1u << (flags & EFI_IFR_NUMERIC_SIZE);
  // Without this check the loop below would cut the value silently: 300 in one byte would be
  // written as 44.
  for (UINT64 v : {min, max, step})
    if (!Fits(v, bytes)) Bad("value " + std::to_string(v) + " does not fit " + std::to_string(bytes) + " byte(s)");
  ByteWriter w;
  PutQuestion(w, q);
  w.U8(flags);
  for (UINT64 v : {min, max, step})
    for (unsigned i = 0; i < bytes; ++i) w.U8(uint8_t(v >> (8 * i)));
  return w.Take();
}

// A question header followed by 16-bit words.
Bytes QuestionWords(const Question &q, std::initializer_list<uint16_t> words) {
  ByteWriter w;
  PutQuestion(w, q);
  for (uint16_t v : words) w.U16(v);
  return w.Take();
}

// Shared by the plain and the scoped Subtitle so that both write the same layout; the other
// operand helpers with two callers serve the same end.
Bytes SubtitleOperands(EFI_STRING_ID prompt, EFI_STRING_ID help, UINT8 flags) {
  ByteWriter w;
  w.U16(prompt).U16(help).U8(flags);
  return w.Take();
}

// GET and SET: varstore, offset or name, value type.
Bytes VarAccessOperands(EFI_VARSTORE_ID varStore, UINT16 offsetOrName, UINT8 type) {
  ByteWriter w;
  w.U16(varStore).U16(offsetOrName).U8(type);
  return w.Take();
}

// Operands made of 16-bit words, or of one byte.
Bytes Words(std::initializer_list<uint16_t> words) {
  ByteWriter w;
  for (uint16_t v : words) w.U16(v);
  return w.Take();
}

Bytes Byte(uint8_t v) { return Bytes{v}; }

// The question and one more flags byte, which with the opcode header makes an opcode of 14 bytes.
// Check boxes, dates and times share this layout.
Bytes Question14(const Question &q, UINT8 flags) {
  ByteWriter w;
  PutQuestion(w, q);
  w.U8(flags);
  return w.Take();
}

}  // namespace

// ---- Values ----

Value Value::U8(uint8_t v) { return Typed(EFI_IFR_TYPE_NUM_SIZE_8, {v}, {1}); }
Value Value::U16(uint16_t v) { return Typed(EFI_IFR_TYPE_NUM_SIZE_16, {v}, {2}); }
Value Value::U32(uint32_t v) { return Typed(EFI_IFR_TYPE_NUM_SIZE_32, {v}, {4}); }
Value Value::U64(uint64_t v) { return Typed(EFI_IFR_TYPE_NUM_SIZE_64, {v}, {8}); }
Value Value::Bool(bool v) { return Typed(EFI_IFR_TYPE_BOOLEAN, {v ? 1u : 0u}, {1}); }
Value Value::Time(uint8_t hour, uint8_t minute, uint8_t second) {
  return Typed(EFI_IFR_TYPE_TIME, {hour, minute, second}, {1, 1, 1});
}
Value Value::Date(uint16_t year, uint8_t month, uint8_t day) {
  return Typed(EFI_IFR_TYPE_DATE, {year, month, day}, {2, 1, 1});
}
Value Value::String(EFI_STRING_ID id) { return Typed(EFI_IFR_TYPE_STRING, {id}, {2}); }
// Written field by field, 2 + 2 + 16 + 2 = 22 bytes, so padding in the host's struct cannot reach
// the output.
Value Value::Ref(const EFI_HII_REF &ref) {
  ByteWriter w;
  w.U16(ref.QuestionId).U16(ref.FormId).Guid(ref.FormSetGuid).U16(ref.DevicePath);
  return Value{EFI_IFR_TYPE_REF, w.Take()};
}
// Takes the bytes as they are, with no length in front; the length of the enclosing opcode is what
// bounds them.
Value Value::Buffer(Bytes bytes) { return Value{EFI_IFR_TYPE_BUFFER, std::move(bytes)}; }
Value Value::Action(EFI_STRING_ID id) { return Typed(EFI_IFR_TYPE_ACTION, {id}, {2}); }
// Carries a type but no bytes, like Undefined below.
Value Value::Other() { return Value{EFI_IFR_TYPE_OTHER, {}}; }
Value Value::Undefined() { return Value{EFI_IFR_TYPE_UNDEFINED, {}}; }

// ---- Strings ----

std::map<EFI_STRING_ID, std::u16string> &Builder::Language(std::string_view language) {
  // Finds or creates a language's table. languages_ gains its entry in the same step as strings_,
  // so the two hold the same languages and a repeated call adds no duplicate.
  auto it = strings_.find(language);
  if (it == strings_.end()) {
    languages_.emplace_back(language);
    it = strings_.emplace(std::string(language), std::map<EFI_STRING_ID, std::u16string>{}).first;
  }
  return it->second;
}

// Goes through the list overload, so an English-only string draws its id from the same counter.
EFI_STRING_ID Builder::Str(std::u16string_view enUs) { return Str({{kEnglish, enUs}}); }

EFI_STRING_ID Builder::Str(std::initializer_list<std::pair<std::string_view, std::u16string_view>> texts) {
  // 0xFFFF is refused as an id by SetStr too, so the last one handed out is 0xFFFE.
  if (nextString_ == 0xFFFF) Bad("no string id left");
  const EFI_STRING_ID id = nextString_++;
  // The same id is used for each translation. An empty list still uses up an id, which then has no
  // text in any language.
  for (const auto &[language, text] : texts) SetStr(id, language, text);
  return id;
}

void Builder::SetStr(EFI_STRING_ID id, std::string_view language, std::u16string_view text) {
  if (id == 0 || id == 0xFFFF) Bad("string id " + std::to_string(id) + " is not valid");
  // Setting an id again in the same language replaces its text.
  Language(language)[id] = std::u16string(text);
  // Moves the counter past ids chosen by the caller, so Str does not hand them out later: after
  // SetStr with id 40, Str continues at 41 unless it was already further.
  if (id >= nextString_) nextString_ = EFI_STRING_ID(id + 1);
}

// Registers the language even when no string follows, so it still gets its own, empty, string
// package.
void Builder::AddLanguage(std::string_view language) { Language(language); }

// ---- Opcodes and scopes ----

void Builder::Emit(UINT8 opcode, std::span<const uint8_t> operands, bool scope) {
  // The single place where the header is formed for regular opcodes. The second byte holds the
  // length in its low 7 bits and the scope flag in bit 7: a scoped opcode with 4 operand bytes is
  // 6 long and gets 0x86.
  const size_t length = 2 + operands.size();
  // A longer opcode would run into the scope bit, so it is refused before anything is appended.
  if (length > kMaxOpLength) Bad("opcode 0x" + std::to_string(opcode) + " would be " + std::to_string(length) + " bytes");
  ifr_.U8(opcode).U8(uint8_t(length | (scope ? 0x80 : 0))).Append(operands);
}

void Builder::Op(UINT8 opcode, std::span<const uint8_t> operands) { Emit(opcode, operands, false); }

// Passing a body, even an empty one, opens a scope and writes an END; the overload without it
// writes the bare opcode.
void Builder::Op(UINT8 opcode, std::span<const uint8_t> operands, const Body &body) { Scoped(opcode, operands, body); }

void Builder::Scoped(UINT8 opcode, std::span<const uint8_t> operands, const Body &body) {
  Open(opcode, operands);
  // Taken after Open, so it includes the scope just opened. The body must come back to this depth,
  // or End() would close a scope other than the one opened here.
  const size_t depth = scopes_.size();
  if (body) body();
  if (scopes_.size() != depth) Bad("a body left its own scopes unbalanced");
  End();
}

void Builder::Open(UINT8 opcode, std::span<const uint8_t> operands) {
  // Records where the opcode starts, before Emit moves the end of the stream. Each Open needs its
  // End, or DropScope when the END is to be left out.
  scopes_.push_back(ifr_.Size());
  Emit(opcode, operands, true);
}

void Builder::End() {
  if (scopes_.empty()) Bad("End() without an open scope (use ExtraEnd for a stray END)");
  scopes_.pop_back();
  // END itself has no operands and no scope bit: two bytes, with length 2.
  Emit(EFI_IFR_END_OP, {}, false);
}

// ---- Form set, storage, forms ----

void Builder::FormSet(const EFI_GUID &guid, EFI_STRING_ID title, EFI_STRING_ID help, const Body &body) {
  // Supplies a single class GUID, the platform setup one, and leaves the rest to the overload
  // below.
  FormSet(guid, title, help, {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, body);
}

void Builder::FormSet(const EFI_GUID &guid, EFI_STRING_ID title, EFI_STRING_ID help,
                      const std::vector<EFI_GUID> &classGuids, const Body &body) {
  if (classGuids.size() > EFI_IFR_MAX_CLASS_GUIDS) Bad("a form set holds at most three class GUIDs");
  // Only the first form set counts; PackageList uses its GUID for the list when none was set
  // separately.
  if (!firstFormSet_) firstFormSet_ = guid;
  ByteWriter w;
  // The number of class GUIDs is stored ahead of them, because the list has no terminator.
  w.Guid(guid).U16(title).U16(help).U8(uint8_t(classGuids.size()));
  for (const EFI_GUID &g : classGuids) w.Guid(g);
  Scoped(EFI_IFR_FORM_SET_OP, w.Data(), body);
}

void Builder::DefaultStore(EFI_STRING_ID name, EFI_DEFAULT_ID id) { Op(EFI_IFR_DEFAULTSTORE_OP, Words({name, id})); }

void Builder::VarStore(const EFI_GUID &guid, EFI_VARSTORE_ID id, UINT16 size, std::string_view name) {
  ByteWriter w;
  // The name is stored with its NUL. With 23 other bytes in the opcode, a name of up to 104
  // characters fits the length limit.
  w.Guid(guid).U16(id).U16(size).Ascii(name);
  Op(EFI_IFR_VARSTORE_OP, w.Data());
}

void Builder::VarStoreNameValue(EFI_VARSTORE_ID id, const EFI_GUID &guid) {
  ByteWriter w;
  w.U16(id).Guid(guid);
  Op(EFI_IFR_VARSTORE_NAME_VALUE_OP, w.Data());
}

void Builder::VarStoreEfi(EFI_VARSTORE_ID id, const EFI_GUID &guid, UINT32 attributes, UINT16 size,
                          std::string_view name) {
  ByteWriter w;
  // Here the id comes before the GUID, the other way round from VarStore. The attributes take 4
  // bytes more, so the name may have up to 100 characters.
  w.U16(id).Guid(guid).U32(attributes).U16(size).Ascii(name);
  Op(EFI_IFR_VARSTORE_EFI_OP, w.Data());
}

void Builder::VarStoreDevice(EFI_STRING_ID devicePath) { Op(EFI_IFR_VARSTORE_DEVICE_OP, Words({devicePath})); }

void Builder::Form(EFI_FORM_ID id, EFI_STRING_ID title, const Body &body) { Scoped(EFI_IFR_FORM_OP, Words({id, title}), body); }

void Builder::FormMap(EFI_FORM_ID id, const std::vector<FormMapMethod> &methods, const Body &body) {
  ByteWriter w;
  w.U16(id);
  // Each method takes 18 bytes and the opcode has 4 others, so six methods fit (112 bytes) and a
  // seventh makes Emit throw.
  for (const FormMapMethod &m : methods) w.U16(m.title).Guid(m.method);
  Scoped(EFI_IFR_FORM_MAP_OP, w.Data(), body);
}

// ---- Statements ----

void Builder::Subtitle(EFI_STRING_ID prompt, EFI_STRING_ID help, UINT8 flags) {
  Op(EFI_IFR_SUBTITLE_OP, SubtitleOperands(prompt, help, flags));
}

// The scoped form, for statements nested under the subtitle.
void Builder::Subtitle(EFI_STRING_ID prompt, EFI_STRING_ID help, UINT8 flags, const Body &body) {
  Scoped(EFI_IFR_SUBTITLE_OP, SubtitleOperands(prompt, help, flags), body);
}

void Builder::Text(EFI_STRING_ID prompt, EFI_STRING_ID help, EFI_STRING_ID textTwo) { Op(EFI_IFR_TEXT_OP, Words({prompt, help, textTwo})); }

void Builder::Image(EFI_IMAGE_ID id) { Op(EFI_IFR_IMAGE_OP, Words({id})); }

void Builder::Animation(EFI_ANIMATION_ID id) { Op(EFI_IFR_ANIMATION_OP, Words({id})); }

void Builder::ResetButton(EFI_STRING_ID prompt, EFI_STRING_ID help, EFI_DEFAULT_ID defaultId) { Op(EFI_IFR_RESET_BUTTON_OP, Words({prompt, help, defaultId})); }

void Builder::Locked() { Op(EFI_IFR_LOCKED_OP); }
void Builder::ModalTag() { Op(EFI_IFR_MODAL_TAG_OP); }

// ---- Questions ----

void Builder::OneOf(const Question &q, UINT8 flags, const Body &options) { OneOf(q, flags, 0, 0, 0, options); }

void Builder::OneOf(const Question &q, UINT8 flags, UINT64 min, UINT64 max, UINT64 step, const Body &options) {
  Scoped(EFI_IFR_ONE_OF_OP, RangeOperands(q, flags, min, max, step), options);
}

// Belongs in the body of a OneOf or OrderedList. The value's bytes follow its type directly, so a
// U8 option is 7 bytes long and a U64 option 14. The caller picks a value type that suits the
// question's size.
void Builder::Option(EFI_STRING_ID text, const Value &value, UINT8 flags) {
  ByteWriter w;
  w.U16(text).U8(flags).U8(value.type).Append(value.bytes);
  Op(EFI_IFR_ONE_OF_OPTION_OP, w.Data());
}

void Builder::CheckBox(const Question &q, UINT8 flags) { Op(EFI_IFR_CHECKBOX_OP, Question14(q, flags)); }

void Builder::CheckBox(const Question &q, UINT8 flags, const Body &body) {
  Scoped(EFI_IFR_CHECKBOX_OP, Question14(q, flags), body);
}

// Signed limits are passed as sign-extended 64-bit numbers: -5 in a one-byte question is stored as
// FB.
void Builder::Numeric(const Question &q, UINT8 flags, UINT64 min, UINT64 max, UINT64 step) {
  Op(EFI_IFR_NUMERIC_OP, RangeOperands(q, flags, min, max, step));
}

void Builder::Numeric(const Question &q, UINT8 flags, UINT64 min, UINT64 max, UINT64 step, const Body &body) {
  Scoped(EFI_IFR_NUMERIC_OP, RangeOperands(q, flags, min, max, step), body);
}

namespace {
Bytes StringOperands(const Question &q, UINT8 minSize, UINT8 maxSize, UINT8 flags) {
  // Equal sizes are accepted and mean a fixed length.
  if (minSize > maxSize) Bad("string minimum size above its maximum");
  ByteWriter w;
  PutQuestion(w, q);
  w.U8(minSize).U8(maxSize).U8(flags);
  return w.Take();
}

// Unlike StringOperands, the sizes are 16 bits wide and no flags byte follows.
Bytes PasswordOperands(const Question &q, UINT16 minSize, UINT16 maxSize) {
  if (minSize > maxSize) Bad("password minimum size above its maximum");
  ByteWriter w;
  PutQuestion(w, q);
  w.U16(minSize).U16(maxSize);
  return w.Take();
}

// `kind` says how many of the optional fields follow the question, each kind adding one to those
// before it. formSet is dereferenced from kind 3 on, so it may be null only below that.
Bytes RefOperands(const Question &q, int kind, EFI_FORM_ID form, EFI_QUESTION_ID target, const EFI_GUID *formSet,
                  EFI_STRING_ID devicePath) {
  ByteWriter w;
  PutQuestion(w, q);
  if (kind >= 1) w.U16(form);
  if (kind >= 2) w.U16(target);
  if (kind >= 3) w.Guid(*formSet);
  if (kind >= 4) w.U16(devicePath);
  return w.Take();
}
}  // namespace

void Builder::String(const Question &q, UINT8 minSize, UINT8 maxSize, UINT8 flags) {
  Op(EFI_IFR_STRING_OP, StringOperands(q, minSize, maxSize, flags));
}

void Builder::String(const Question &q, UINT8 minSize, UINT8 maxSize, UINT8 flags, const Body &body) {
  Scoped(EFI_IFR_STRING_OP, StringOperands(q, minSize, maxSize, flags), body);
}

void Builder::Password(const Question &q, UINT16 minSize, UINT16 maxSize) {
  Op(EFI_IFR_PASSWORD_OP, PasswordOperands(q, minSize, maxSize));
}

void Builder::Password(const Question &q, UINT16 minSize, UINT16 maxSize, const Body &body) {
  Scoped(EFI_IFR_PASSWORD_OP, PasswordOperands(q, minSize, maxSize), body);
}

void Builder::Date(const Question &q, UINT8 flags) { Op(EFI_IFR_DATE_OP, Question14(q, flags)); }
void Builder::Date(const Question &q, UINT8 flags, const Body &body) {
  Scoped(EFI_IFR_DATE_OP, Question14(q, flags), body);
}
void Builder::Time(const Question &q, UINT8 flags) { Op(EFI_IFR_TIME_OP, Question14(q, flags)); }
void Builder::Time(const Question &q, UINT8 flags, const Body &body) {
  Scoped(EFI_IFR_TIME_OP, Question14(q, flags), body);
}

void Builder::OrderedList(const Question &q, UINT8 maxContainers, UINT8 flags, const Body &options) {
  ByteWriter w;
  PutQuestion(w, q);
  // The container count comes before the flags, and the options follow as nested opcodes in the
  // scope.
  w.U8(maxContainers).U8(flags);
  Scoped(EFI_IFR_ORDERED_LIST_OP, w.Data(), options);
}

// Ref to Ref5 share one opcode, and a reader tells them apart by length: 15, 17, 33 and 35 bytes
// for kinds 1 to 4, and 13 for Ref5. Adding or dropping a field would therefore turn one form into
// another.
void Builder::Ref(const Question &q, EFI_FORM_ID form) { Op(EFI_IFR_REF_OP, RefOperands(q, 1, form, 0, nullptr, 0)); }

void Builder::Ref2(const Question &q, EFI_FORM_ID form, EFI_QUESTION_ID target) {
  Op(EFI_IFR_REF_OP, RefOperands(q, 2, form, target, nullptr, 0));
}

void Builder::Ref3(const Question &q, EFI_FORM_ID form, EFI_QUESTION_ID target, const EFI_GUID &formSet) {
  Op(EFI_IFR_REF_OP, RefOperands(q, 3, form, target, &formSet, 0));
}

void Builder::Ref4(const Question &q, EFI_FORM_ID form, EFI_QUESTION_ID target, const EFI_GUID &formSet,
                   EFI_STRING_ID devicePath) {
  Op(EFI_IFR_REF_OP, RefOperands(q, 4, form, target, &formSet, devicePath));
}

// Has no target in its operands, just the question header.
void Builder::Ref5(const Question &q) { Op(EFI_IFR_REF_OP, RefOperands(q, 0, 0, 0, nullptr, 0)); }

void Builder::Ref5(const Question &q, const Body &body) {
  Scoped(EFI_IFR_REF_OP, RefOperands(q, 0, 0, 0, nullptr, 0), body);
}

// The configuration string is the one word after the question, 15 bytes in all; Action1 leaves it
// out and is 13 bytes long.
void Builder::Action(const Question &q, EFI_STRING_ID config) { Op(EFI_IFR_ACTION_OP, QuestionWords(q, {config})); }

void Builder::Action(const Question &q, EFI_STRING_ID config, const Body &body) {
  Scoped(EFI_IFR_ACTION_OP, QuestionWords(q, {config}), body);
}

void Builder::Action1(const Question &q) { Op(EFI_IFR_ACTION_OP, QuestionWords(q, {})); }

// ---- Question modifiers ----

void Builder::Default(EFI_DEFAULT_ID id, const Value &value) {
  // The value follows its type inline, as in Option.
  ByteWriter w;
  w.U16(id).U8(value.type).Append(value.bytes);
  Op(EFI_IFR_DEFAULT_OP, w.Data());
}

// Carries a type but no value. The body provides it, normally through ValueOf, so the default can
// be computed by an expression.
void Builder::Default(EFI_DEFAULT_ID id, UINT8 type, const Body &body) {
  ByteWriter w;
  w.U16(id).U8(type);
  Scoped(EFI_IFR_DEFAULT_OP, w.Data(), body);
}

void Builder::ValueOf(const Body &expression) { Scoped(EFI_IFR_VALUE_OP, {}, expression); }
void Builder::Read(const Body &expression) { Scoped(EFI_IFR_READ_OP, {}, expression); }
void Builder::Write(const Body &expression) { Scoped(EFI_IFR_WRITE_OP, {}, expression); }

void Builder::Refresh(UINT8 intervalSeconds) { Op(EFI_IFR_REFRESH_OP, Byte(intervalSeconds)); }

namespace {
// Operand of the opcodes that consist of a GUID alone: RefreshId, Security and Match2.
Bytes GuidOperand(const EFI_GUID &guid) {
  ByteWriter w;
  w.Guid(guid);
  return w.Take();
}
}  // namespace

void Builder::RefreshId(const EFI_GUID &eventGroup) { Op(EFI_IFR_REFRESH_ID_OP, GuidOperand(eventGroup)); }

void Builder::Security(const EFI_GUID &permissions) { Op(EFI_IFR_SECURITY_OP, GuidOperand(permissions)); }

// ---- Conditions ----

void Builder::SuppressIf(const Body &body) { Scoped(EFI_IFR_SUPPRESS_IF_OP, {}, body); }
void Builder::GrayOutIf(const Body &body) { Scoped(EFI_IFR_GRAY_OUT_IF_OP, {}, body); }
void Builder::DisableIf(const Body &body) { Scoped(EFI_IFR_DISABLE_IF_OP, {}, body); }

// The error string is the opcode's only operand; the condition that triggers it is written by the
// body.
void Builder::InconsistentIf(EFI_STRING_ID error, const Body &body) { Scoped(EFI_IFR_INCONSISTENT_IF_OP, Words({error}), body); }

void Builder::NoSubmitIf(EFI_STRING_ID error, const Body &body) { Scoped(EFI_IFR_NO_SUBMIT_IF_OP, Words({error}), body); }

void Builder::WarningIf(EFI_STRING_ID warning, UINT8 timeout, const Body &body) {
  ByteWriter w;
  w.U16(warning).U8(timeout);
  Scoped(EFI_IFR_WARNING_IF_OP, w.Data(), body);
}

// The id is what RuleRef names later; the body is the expression that it stands for.
void Builder::Rule(UINT8 id, const Body &body) { Scoped(EFI_IFR_RULE_OP, Byte(id), body); }

// ---- Expressions ----

void Builder::Expr(UINT8 opcode) { Op(opcode); }

void Builder::EqIdVal(EFI_QUESTION_ID q, UINT16 value) { Op(EFI_IFR_EQ_ID_VAL_OP, Words({q, value})); }

void Builder::EqIdId(EFI_QUESTION_ID q1, EFI_QUESTION_ID q2) { Op(EFI_IFR_EQ_ID_ID_OP, Words({q1, q2})); }

void Builder::EqIdValList(EFI_QUESTION_ID q, const std::vector<UINT16> &values) {
  ByteWriter w;
  // The count precedes the values. The length limit allows 60 values (126 bytes); with more, Emit
  // throws.
  w.U16(q).U16(UINT16(values.size()));
  for (UINT16 v : values) w.U16(v);
  Op(EFI_IFR_EQ_ID_VAL_LIST_OP, w.Data());
}

void Builder::QuestionRef1(EFI_QUESTION_ID q) { Op(EFI_IFR_QUESTION_REF1_OP, Words({q})); }

// The three overloads use one opcode and differ in length: 2 bytes here, 4 with a device path and
// 20 with a form set GUID as well.
void Builder::QuestionRef3() { Op(EFI_IFR_QUESTION_REF3_OP); }

void Builder::QuestionRef3(EFI_STRING_ID devicePath) { Op(EFI_IFR_QUESTION_REF3_OP, Words({devicePath})); }

void Builder::QuestionRef3(EFI_STRING_ID devicePath, const EFI_GUID &formSet) {
  ByteWriter w;
  w.U16(devicePath).Guid(formSet);
  Op(EFI_IFR_QUESTION_REF3_OP, w.Data());
}

void Builder::RuleRef(UINT8 id) { Op(EFI_IFR_RULE_REF_OP, Byte(id)); }

void Builder::Uint8(uint8_t v) { Op(EFI_IFR_UINT8_OP, Byte(v)); }

void Builder::Uint16(uint16_t v) { Op(EFI_IFR_UINT16_OP, Words({v})); }

// Low word first, so the bytes come out little-endian: 0x12345678 is split into 0x5678 and 0x1234
// and stored as 78 56 34 12.
void Builder::Uint32(uint32_t v) { Op(EFI_IFR_UINT32_OP, Words({uint16_t(v), uint16_t(v >> 16)})); }

void Builder::Uint64(uint64_t v) { Op(EFI_IFR_UINT64_OP, Words({uint16_t(v), uint16_t(v >> 16), uint16_t(v >> 32), uint16_t(v >> 48)})); }

void Builder::StringRef1(EFI_STRING_ID id) { Op(EFI_IFR_STRING_REF1_OP, Words({id})); }

void Builder::ToString(UINT8 format) { Op(EFI_IFR_TO_STRING_OP, Byte(format)); }

void Builder::Find(UINT8 format) { Op(EFI_IFR_FIND_OP, Byte(format)); }

void Builder::Span(UINT8 flags) { Op(EFI_IFR_SPAN_OP, Byte(flags)); }

// The second operand is one 16-bit field with two meanings, an offset or a name's string id; the
// kind of varStore decides which applies.
void Builder::Get(EFI_VARSTORE_ID varStore, UINT16 offsetOrName, UINT8 type) {
  Op(EFI_IFR_GET_OP, VarAccessOperands(varStore, offsetOrName, type));
}

void Builder::Set(EFI_VARSTORE_ID varStore, UINT16 offsetOrName, UINT8 type) {
  Op(EFI_IFR_SET_OP, VarAccessOperands(varStore, offsetOrName, type));
}

void Builder::Match2(const EFI_GUID &syntax) { Op(EFI_IFR_MATCH2_OP, GuidOperand(syntax)); }

// The body writes the pairs of expressions, match first and then result, for as many pairs as are
// wanted.
void Builder::Map(const Body &pairs) { Scoped(EFI_IFR_MAP_OP, {}, pairs); }

// ---- GUID opcodes ----

void Builder::GuidOp(const EFI_GUID &guid, std::span<const uint8_t> data) {
  ByteWriter w;
  // The GUID takes 16 of the 125 operand bytes, which leaves 109 for data.
  w.Guid(guid).Append(data);
  Op(EFI_IFR_GUID_OP, w.Data());
}

namespace {
// The byte after the GUID selects the extension; its 16-bit fields follow without padding.
Bytes Extension(UINT8 extendOp, std::initializer_list<uint16_t> words) {
  ByteWriter w;
  w.U8(extendOp);
  for (uint16_t v : words) w.U16(v);
  return w.Take();
}
}  // namespace

void Builder::Label(UINT16 number) { GuidOp(EFI_IFR_CLASS_EXTENSION_GUID, Extension(EFI_IFR_EXTEND_OP_LABEL, {number})); }

void Builder::Banner(EFI_STRING_ID title, UINT16 line, UINT8 alignment) {
  Bytes data = Extension(EFI_IFR_EXTEND_OP_BANNER, {title, line});
  // The alignment is a single byte, so it is added after the words that Extension can write.
  data.push_back(alignment);
  GuidOp(EFI_IFR_CLASS_EXTENSION_GUID, data);
}

void Builder::Timeout(UINT16 seconds) {
  GuidOp(EFI_IFR_CLASS_EXTENSION_GUID, Extension(EFI_IFR_EXTEND_OP_TIMEOUT, {seconds}));
}

void Builder::Class(UINT16 formSetClass) {
  GuidOp(EFI_IFR_CLASS_EXTENSION_GUID, Extension(EFI_IFR_EXTEND_OP_CLASS, {formSetClass}));
}

void Builder::SubClass(UINT16 subClass) {
  GuidOp(EFI_IFR_CLASS_EXTENSION_GUID, Extension(EFI_IFR_EXTEND_OP_SUBCLASS, {subClass}));
}

// ---- Broken output ----

void Builder::Raw(std::span<const uint8_t> bytes) { ifr_.Append(bytes); }

// lengthByte is written as given, scope bit included, and need not agree with the size of `rest`.
void Builder::RawOp(UINT8 opcode, UINT8 lengthByte, std::span<const uint8_t> rest) {
  ifr_.U8(opcode).U8(lengthByte).Append(rest);
}

// Lets the body write a complete opcode, then cuts it back and rewrites its length to match. A
// 4-byte Uint16 cut to 3 keeps its opcode, a length byte of 3 and the low byte of its value.
void Builder::Truncated(UINT8 length, const Body &oneOpcode) {
  const size_t start = ifr_.Size();
  const size_t depth = scopes_.size();
  oneOpcode();
  // Cutting bytes does not touch scopes_, so the body has to leave the depth as it found it.
  if (scopes_.size() != depth) Bad("Truncated: the opcode left a scope open");
  const size_t written = ifr_.Size() - start;
  if (written < 2) Bad("Truncated: nothing was written");
  if (length >= written) Bad("Truncated: the opcode is not longer than " + std::to_string(length));
  // The two header bytes stay even for a length of 0 or 1, so that there is still a length byte to
  // patch.
  ifr_.Data().resize(start + std::max<size_t>(length, 2));
  // Keeps the scope bit of the original opcode and replaces the length alone.
  ifr_.PatchU8(start + 1, uint8_t((ifr_.Data()[start + 1] & 0x80) | length));
}

// Leaves scopes_ alone, so End() and the checks in Scoped behave as if this END were not there.
void Builder::ExtraEnd() { Emit(EFI_IFR_END_OP, {}, false); }

void Builder::DropScope() {
  if (scopes_.empty()) Bad("DropScope() without an open scope");
  // Forgets the innermost scope without writing its END. Meant for a scope begun with Open: in a
  // Scoped body the lower depth would make Scoped throw.
  scopes_.pop_back();
}

// ---- Output ----

Bytes Builder::FormPackage() const { return hiipack::EncodePackage(EFI_HII_PACKAGE_FORMS, ifr_.Data()); }

std::vector<Bytes> Builder::StringPackages() const {
  // English always comes first, even when it has no strings; the others follow in order of first
  // use, which keeps the output the same from run to run.
  std::vector<std::string> order{kEnglish};
  for (const std::string &l : languages_)
    if (l != kEnglish) order.push_back(l);
  std::vector<Bytes> out;
  for (const std::string &l : order) {
    hiipack::StringPackage p;
    p.language = l;
    // A language without a table still gets a package, made of the header and the END block.
    if (auto it = strings_.find(l); it != strings_.end()) p.strings = it->second;
    out.push_back(hiipack::EncodeStringPackage(p));
  }
  return out;
}

Bytes Builder::PackageList() const {
  std::vector<Bytes> packages{FormPackage()};
  for (Bytes &p : StringPackages()) packages.push_back(std::move(p));
  // A GUID set for the list wins over the first form set's; with neither, the list gets an
  // all-zero GUID.
  return hiipack::EncodePackageList(listGuid_ ? *listGuid_ : firstFormSet_.value_or(EFI_GUID{}), packages);
}

// ---- Package list corruptions ----

namespace broken {

// Walks the list by the length fields of its packages, so an earlier change to one of them shifts
// where later indices lead. When several packages are to be damaged, start with the last. The END
// package counts as an index too.
size_t PackageOffset(const Bytes &list, size_t index) {
  size_t at = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  for (size_t i = 0;; ++i) {
    if (list.size() < at + 4) throw std::out_of_range("no package " + std::to_string(index));
    if (i == index) return at;
    const uint32_t length = HiiPackageLength(list.data() + at);
    // A length of 0 would keep the walk in place, and one of 1 to 3 would land inside the header.
    if (length < 4) throw std::out_of_range("package " + std::to_string(i) + " has no valid length");
    at += length;
  }
}

void SetPackageLength(Bytes &list, size_t index, uint32_t length) {
  const size_t at = PackageOffset(list, index);
  // Overwrites the 24-bit length only: the type byte at offset 3, the package's contents and the
  // list length stay as they were.
  list[at] = uint8_t(length);
  list[at + 1] = uint8_t(length >> 8);
  list[at + 2] = uint8_t(length >> 16);
}

void SetListLength(Bytes &list, uint32_t length) {
  if (list.size() < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) throw std::out_of_range("no package list header");
  // The field follows the 16-byte GUID. Any value is accepted, as a wrong length is one of the
  // uses.
  for (int i = 0; i < 4; ++i) list[16 + i] = uint8_t(length >> (8 * i));
}

void DropEndPackage(Bytes &list) {
  for (size_t i = 0;; ++i) {
    // Searches by type, since the index of the END package depends on the number of packages. A
    // list without one ends in the std::out_of_range that PackageOffset throws.
    const size_t at = PackageOffset(list, i);
    if (HiiPackageType(list.data() + at) == EFI_HII_PACKAGE_END) {
      list.erase(list.begin() + at, list.begin() + at + 4);
      // The list length is brought in line with the shorter list, so the missing END package is
      // the only defect this adds.
      SetListLength(list, uint32_t(list.size()));
      return;
    }
  }
}

}  // namespace broken

}  // namespace ifr
