/*
 * Lays out the setup-data block in one growing buffer: header, screen strings, pages, controls,
 * variables, package lengths, special controls and form-set handles. Space is reserved first and
 * filled by position, so that offsets can be patched in once their targets are placed; the header
 * itself is written last. Offsets in the header and the page table count from the start of the
 * block, while those in the other tables count from their own table or area. The section builder
 * puts the subtype GUID in front of the finished block.
 */
#include "tools/setupdata/setup_data_builder.h"

#include <cstring>
#include <stdexcept>

namespace setupdata {

namespace {

// An append-only byte buffer addressed by position. Positions stay valid as it grows, whereas
// pointers into it would not, so callers keep the result of Reserve.
class Writer {
 public:
  size_t Size() const { return bytes_.size(); }
  // Pads with zeros up to the next multiple: size 13 with alignment 8 becomes 20 / 8 * 8 = 16. A
  // size already aligned stays as it is.
  void Align(size_t alignment) { bytes_.resize((bytes_.size() + alignment - 1) / alignment * alignment, 0); }
  size_t Reserve(size_t size) {
    size_t at = bytes_.size();
    bytes_.resize(at + size, 0);
    return at;
  }
  // Copies the bytes of the value as they lie in memory. The range must have been reserved
  // already, since this does not grow the buffer.
  template <typename T>
  void Put(size_t at, const T &value) {
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
  }
  // Writes exactly size bytes, padding a short value with zeros and cutting a long one, so a
  // default cannot run into the field after it.
  void PutBytes(size_t at, const std::vector<uint8_t> &value, size_t size) {
    std::vector<uint8_t> padded(value);
    padded.resize(size, 0);
    if (size != 0) std::memcpy(bytes_.data() + at, padded.data(), size);
  }
  // Moves the buffer out, so it has to be the last call on the writer.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Offsets are stored in 32 bits; throwing here prevents a silently truncated one.
uint32_t Offset32(size_t value) {
  if (value > UINT32_MAX) throw std::length_error("setup data larger than 4 GiB");
  return static_cast<uint32_t>(value);
}

VARIABLE_RECORD MakeVariableRecord(const VariableDesc &v) {
  // The name has to be shorter than the array, so that at least one zero from the cleared record
  // remains as its terminator.
  if (v.Name.size() >= VARIABLE_NAME_CHARS) throw std::invalid_argument("variable name longer than 39 characters");
  VARIABLE_RECORD r{};
  r.VendorGuid = v.VendorGuid;
  for (size_t i = 0; i < v.Name.size(); ++i) r.Name[i] = v.Name[i];
  r.Attributes = v.Attributes;
  r.VarStoreId = v.VarStoreId;
  r.Flags = v.Flags;
  r.VarStoreInfo = v.VarStoreInfo;
  r.HiiHandle = v.HiiHandle;
  r.Size = v.Size;
  return r;
}

// An offset table of VARIABLE_RECORD-shaped entries, offsets relative to it.
uint32_t WriteRecordTable(Writer &w, const std::vector<VariableDesc> &records) {
  w.Align(8);
  // A 32-bit count, then one 32-bit offset per record. With two records the table takes 12 bytes
  // and alignment puts the first record at offset 16. An empty list still gets its zero count.
  size_t table = w.Reserve(4 + 4 * records.size());
  w.Put(table, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    w.Align(8);
    size_t at = w.Reserve(sizeof(VARIABLE_RECORD));
    w.Put(at, MakeVariableRecord(records[i]));
    w.Put(table + 4 + 4 * i, Offset32(at - table));
  }
  // Unlike the entries, the returned offset counts from the start of the block, ready for the
  // header.
  return Offset32(table);
}

}  // namespace

// Asking for index 5 of an empty table creates six entries. The reference is good only until a
// later call grows the vector.
VariableDesc &SetupDataDesc::Variable(uint32_t index) {
  if (Variables.size() <= index) Variables.resize(index + 1);
  return Variables[index];
}

std::vector<uint8_t> BuildSetupData(const SetupDataDesc &desc) {
  Writer w;
  SETUP_DATA_HEADER header{};
  header.FormSetGuid = desc.FormSetGuid;
  // Holds the place at position 0; the offsets it needs are known only at the end.
  w.Reserve(sizeof(header));

  w.Align(8);
  size_t strings = w.Reserve(sizeof(SCREEN_STRING_RECORD));
  SCREEN_STRING_RECORD screen{};
  screen.TitleToken = desc.ScreenTokens[0];
  screen.SubtitleToken = desc.ScreenTokens[1];
  screen.SpareToken = desc.ScreenTokens[2];
  w.Put(strings, screen);
  header.ScreenStringsOffset = Offset32(strings);

  // Page table and pages; control offsets are filled once the control area is laid out.
  w.Align(8);
  size_t pageTable = w.Reserve(4 + 4 * desc.Pages.size());
  w.Put(pageTable, static_cast<uint32_t>(desc.Pages.size()));
  header.PageTableOffset = Offset32(pageTable);
  std::vector<size_t> pageAt;
  for (size_t p = 0; p < desc.Pages.size(); ++p) {
    const PageDesc &page = desc.Pages[p];
    w.Align(8);
    // The control offsets follow the page record directly, four bytes each, and stay zero until
    // the control loop fills them.
    size_t at = w.Reserve(sizeof(PAGE_RECORD) + 4 * page.Controls.size());
    PAGE_RECORD r{};
    r.HiiHandle = page.HiiHandle;
    r.FormSetIndex = page.FormSetIndex;
    r.FormId = page.FormId;
    r.TitleToken = page.TitleToken;
    r.PageIndex = static_cast<uint16_t>(p);
    r.ParentPageIndex = page.ParentPageIndex;
    r.Flags = page.Flags;
    r.ControlCount = static_cast<uint32_t>(page.Controls.size());
    w.Put(at, r);
    w.Put(pageTable + 4 + 4 * p, Offset32(at));
    // Remembers where each page landed so the control loop can get back to its offset slots.
    pageAt.push_back(at);
  }

  w.Align(8);
  size_t controlArea = w.Size();
  header.ControlAreaOffset = Offset32(controlArea);
  for (size_t p = 0; p < desc.Pages.size(); ++p) {
    const PageDesc &page = desc.Pages[p];
    for (size_t c = 0; c < page.Controls.size(); ++c) {
      const ControlDesc &control = page.Controls[c];
      // The record keeps this count in one byte, so a larger one would wrap and misstate the
      // record's length.
      if (control.ExtraDefaults.size() > 255) throw std::invalid_argument("more than 255 extra defaults");
      w.Align(8);
      size_t at = w.Reserve(ControlRecordSize(control.DataSize, static_cast<uint8_t>(control.ExtraDefaults.size())));
      CONTROL_RECORD r{};
      r.HiiHandle = control.HiiHandle;
      r.VariableIndex = control.VariableIndex;
      r.QuestionId = control.QuestionId;
      r.DevicePathToken = control.DevicePathToken;
      r.ExtraDefaultCount = static_cast<uint8_t>(control.ExtraDefaults.size());
      r.RefQuestionId = control.RefQuestionId;
      r.Type = control.Type;
      r.PageIndex = static_cast<uint16_t>(p);
      r.TargetPageIndex = control.TargetPageIndex;
      r.Flags = control.Flags;
      r.HelpToken = control.HelpToken;
      r.PositionKey = control.PositionKey;
      // This offset is also the base for the condition below: opcode 0x100 with condition 0x180
      // stores 0x80. If either offset is 0 the condition is stored as given, so 0 still means
      // none.
      r.Opcode = control.OpcodeOffset;
      // The engine reads a condition relative to the control's opcode (the
      // difference wraps round for a condition before it).
      r.Condition = control.ConditionOffset == 0 || control.OpcodeOffset == 0 ? control.ConditionOffset
                                                                              : control.ConditionOffset - control.OpcodeOffset;
      r.DataSizeCopy = control.DataSize;
      r.DataSize = control.DataSize;
      r.PromptToken = control.PromptToken;
      w.Put(at, r);
      size_t tail = at + sizeof(CONTROL_RECORD);
      w.PutBytes(tail, control.MfgDefault, control.DataSize);
      w.PutBytes(tail + control.DataSize, control.StdDefault, control.DataSize);
      for (size_t e = 0; e < control.ExtraDefaults.size(); ++e) {
        // After the two standard defaults, each extra takes a 2-byte store id plus its value. With
        // a DataSize of 4 the extras start at tail + 8 and tail + 14.
        size_t extra = tail + 2u * control.DataSize + e * (control.DataSize + 2u);
        w.Put(extra, control.ExtraDefaults[e].StoreId);
        w.PutBytes(extra + 2, control.ExtraDefaults[e].Value, control.DataSize);
      }
      // Control offsets count from the control area, not from the block, so the area's start is
      // subtracted.
      w.Put(pageAt[p] + sizeof(PAGE_RECORD) + 4 * c, Offset32(at - controlArea));
    }
  }

  header.VariableTableOffset = WriteRecordTable(w, desc.Variables);

  w.Align(8);
  // Form set 0 has no entry, so three form sets take 16 bytes. The empty case is tested apart
  // because size() - 1 would wrap round. The list carries no count of its own.
  size_t lengths = w.Reserve(desc.FormSets.empty() ? 0 : 8 * (desc.FormSets.size() - 1));
  // Only the low 24 bits are kept. The value fills four bytes of its 8-byte entry and the other
  // four stay zero.
  for (size_t k = 1; k < desc.FormSets.size(); ++k) w.Put(lengths + 8 * (k - 1), desc.FormSets[k].PackageLength & 0xFFFFFFu);
  header.FormPackageLengthsOffset = Offset32(lengths);

  header.SpecialControlTableOffset = WriteRecordTable(w, desc.SpecialControls);

  w.Align(8);
  size_t handles = w.Reserve(4 + 4 * desc.FormSets.size());
  w.Put(handles, static_cast<uint32_t>(desc.FormSets.size()));
  w.Align(4);
  // The handle records lie back to back after the offsets, with no padding between them. For two
  // form sets the first is at offset 12 from the table.
  size_t first = w.Reserve(sizeof(FORMSET_HANDLE_RECORD) * desc.FormSets.size());
  for (size_t k = 0; k < desc.FormSets.size(); ++k) {
    FORMSET_HANDLE_RECORD r{desc.FormSets[k].FormSetGuid, desc.FormSets[k].Class, desc.FormSets[k].SubClass};
    size_t at = first + sizeof(FORMSET_HANDLE_RECORD) * k;
    w.Put(at, r);
    w.Put(handles + 4 + 4 * k, Offset32(at - handles));
  }
  header.FormSetHandleTableOffset = Offset32(handles);

  // Every offset is known by now, so the header can fill the space reserved at the start.
  w.Put(0, header);
  return w.Take();
}

std::vector<uint8_t> BuildSetupDataSectionData(const SetupDataDesc &desc) {
  std::vector<uint8_t> data = BuildSetupData(desc);
  // The offsets inside the data do not count this GUID, so a reader must step over it before
  // applying them.
  std::vector<uint8_t> section(sizeof(EFI_GUID));
  std::memcpy(section.data(), &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID));
  section.insert(section.end(), data.begin(), data.end());
  return section;
}

}  // namespace setupdata
