// The variable-store image reader over images written by the NVAR image
// tool: look-ups by name and GUID, update chains, and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/nvar_store.h"
#include "tools/nvarimage/nvar_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr EFI_GUID kVendorA = {0x6e7a0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr EFI_GUID kVendorB = {0x6e7a0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};

// The image in a heap block of exactly its size, so that a read past its
// end is caught by the address sanitizer.
struct Store {
  explicit Store(const Bytes &image, size_t size = SIZE_MAX) : bytes(new UINT8[image.size()]) {
    if (!image.empty()) std::memcpy(bytes.get(), image.data(), image.size());
    nvar.Base = bytes.get();
    nvar.Size = size == SIZE_MAX ? image.size() : size;
    InitNvarStore(&nvar, 0, 0, 0);
  }
  // The variable's data, or the status when it cannot be read.
  EFI_STATUS Read(const char16_t *name, const EFI_GUID &guid, Bytes *out) const {
    UINTN size = 0;
    EFI_STATUS status = ReadNvarVariable(name, &guid, nullptr, &size, nullptr, &nvar);
    if (status != EFI_BUFFER_TOO_SMALL && status != EFI_SUCCESS) return status;
    out->assign(size, 0xCC);
    return ReadNvarVariable(name, &guid, nullptr, &size, out->data(), &nvar);
  }
  std::unique_ptr<UINT8[]> bytes;
  NVAR_STORE nvar{};
};

using nvarimage::Named;

TEST(NvarStore, ToolImagesReadBack) {
  nvarimage::Variable ascii = Named(u"Setup", kVendorA, {1, 2, 3});
  ascii.ascii_name = true;
  nvarimage::Variable own = Named(u"OwnGuid", kVendorB, {9});
  own.own_guid = true;
  own.checksum = true;
  nvarimage::Variable updated = Named(u"Updated", kVendorB, {1, 1});
  updated.updates = {{2, 2, 2}, {3, 3, 3, 3}};
  updated.checksum = true;
  nvarimage::Variable deleted = Named(u"Deleted", kVendorA, {7});
  deleted.deleted = true;
  nvarimage::Variable empty = Named(u"Empty", kVendorA, {});
  nvarimage::Image image = nvarimage::BuildImage({ascii, own, updated, deleted, empty, Named(u"Setup", kVendorB, {5, 5})});
  Store store(image.bytes);

  const struct Case {
    const char *what;
    const char16_t *name;
    EFI_GUID guid;
    EFI_STATUS status;
    Bytes data;
  } cases[] = {
      {"an ASCII name matches the UCS-2 name", u"Setup", kVendorA, EFI_SUCCESS, {1, 2, 3}},
      {"the same name under another GUID", u"Setup", kVendorB, EFI_SUCCESS, {5, 5}},
      {"a GUID in the record, checksummed", u"OwnGuid", kVendorB, EFI_SUCCESS, {9}},
      {"two updates: the second one counts", u"Updated", kVendorB, EFI_SUCCESS, {3, 3, 3, 3}},
      {"a deleted variable", u"Deleted", kVendorA, EFI_NOT_FOUND, {}},
      {"a name that is only a prefix", u"Setu", kVendorA, EFI_NOT_FOUND, {}},
      {"a longer name", u"SetupX", kVendorA, EFI_NOT_FOUND, {}},
      {"a wrong GUID", u"OwnGuid", kVendorA, EFI_NOT_FOUND, {}},
      {"no data", u"Empty", kVendorA, EFI_SUCCESS, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data;
    EXPECT_EQ(store.Read(c.name, c.guid, &data), c.status);
    if (c.status == EFI_SUCCESS) {
      EXPECT_EQ(data, c.data);
    }
  }

  UINTN nameSize = 0;
  ASSERT_NE(FindNvarRecord(u"Setup", &kVendorA, &nameSize, &store.nvar), nullptr);
  EXPECT_EQ(nameSize, 6u);
  UINTN size = 0;
  EXPECT_EQ(ReadNvarVariable(u"Updated", &kVendorB, nullptr, &size, nullptr, &store.nvar), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4u);
  size = 2;
  Bytes small(2);
  EXPECT_EQ(ReadNvarVariable(u"Updated", &kVendorB, nullptr, &size, small.data(), &store.nvar), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4u);
  size = 1;
  EXPECT_EQ(ReadNvarVariable(u"Updated", &kVendorB, nullptr, &size, nullptr, &store.nvar), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadNvarVariable(nullptr, &kVendorB, nullptr, &size, small.data(), &store.nvar), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadNvarVariable(u"Updated", nullptr, nullptr, &size, small.data(), &store.nvar), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadNvarVariable(u"Updated", &kVendorB, nullptr, nullptr, small.data(), &store.nvar), EFI_INVALID_PARAMETER);
}

// Damaged records, each made by changing a byte of a tool image of three
// variables: what each damage leaves readable.
TEST(NvarStore, DamagedRecords) {
  nvarimage::Variable first = Named(u"First", kVendorA, {1, 2, 3, 4});
  first.checksum = true;
  first.own_guid = true;
  first.updates = {{5, 6, 7, 8}};
  nvarimage::Variable second = Named(u"Second", kVendorA, {0x21, 0x22});
  second.own_guid = true;
  // The third takes its GUID from the table at the image's end.
  const std::vector<nvarimage::Variable> vars = {first, second, Named(u"Third", kVendorB, {0x31})};
  const nvarimage::Image clean = nvarimage::BuildImage(vars);
  const size_t firstAt = clean.records[0][0], updateAt = clean.records[0][1];
  const size_t secondAt = clean.records[1][0], thirdAt = clean.records[2][0];
  auto u16 = [](Bytes &b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto size = [&](const Bytes &b, size_t at) { return static_cast<size_t>(b[at + 4] | (b[at + 5] << 8)); };

  const Bytes kMissing = {0xEE};
  const struct Case {
    const char *what;
    std::function<void(Bytes &)> damage;
    size_t storeSize;  // SIZE_MAX: the whole image
    Bytes first, second, third;
  } cases[] = {
      {"undamaged", [](Bytes &) {}, SIZE_MAX, {5, 6, 7, 8}, {0x21, 0x22}, {0x31}},
      {"bad signature: stepped over", [&](Bytes &b) { b[secondAt] = 'X'; }, SIZE_MAX, {5, 6, 7, 8}, kMissing, {0x31}},
      {"flags erased: stepped over", [&](Bytes &b) { b[secondAt + 9] = 0xFF; }, SIZE_MAX, {5, 6, 7, 8}, kMissing, {0x31}},
      {"GUID index before the image's start", [&](Bytes &b) { b[thirdAt + 10] = 0xF0; }, SIZE_MAX, {5, 6, 7, 8}, {0x21, 0x22}, kMissing},
      {"unterminated name", [&](Bytes &b) {
         const size_t name = secondAt + 26;
         for (size_t i = name; i < secondAt + size(b, secondAt); ++i) b[i] = 'a';
       }, SIZE_MAX, {5, 6, 7, 8}, kMissing, {0x31}},
      {"trailer size beyond the data offset", [&](Bytes &b) {
         u16(b, firstAt + size(b, firstAt) - 2, static_cast<uint16_t>(size(b, firstAt) - 12));
       }, SIZE_MAX, kMissing, {0x21, 0x22}, {0x31}},
      {"trailer size larger than the record", [&](Bytes &b) {
         u16(b, firstAt + size(b, firstAt) - 2, 0xFFF0);
       }, SIZE_MAX, kMissing, {0x21, 0x22}, {0x31}},
      {"bad checksum of the update: the first version", [&](Bytes &b) { b[updateAt + 10] ^= 0x40; }, SIZE_MAX, {1, 2, 3, 4}, {0x21, 0x22}, {0x31}},
      {"update link beyond the image", [&](Bytes &b) {
         b[firstAt + 6] = 0xF0;
         b[firstAt + 7] = 0xFF;
         b[firstAt + 8] = 0x00;
         nvarimage::ResealRecord(b, firstAt);
       }, SIZE_MAX, kMissing, {0x21, 0x22}, {0x31}},
      {"update link shorter than the record", [&](Bytes &b) {
         b[firstAt + 6] = 4;
         b[firstAt + 7] = 0;
         b[firstAt + 8] = 0;
         nvarimage::ResealRecord(b, firstAt);
       }, SIZE_MAX, kMissing, {0x21, 0x22}, {0x31}},
      {"erased size ends the walk", [&](Bytes &b) { u16(b, secondAt + 4, 0xFFFF); }, SIZE_MAX, {5, 6, 7, 8}, kMissing, kMissing},
      {"size of 10 ends the walk", [&](Bytes &b) { u16(b, secondAt + 4, 10); }, SIZE_MAX, {5, 6, 7, 8}, kMissing, kMissing},
      {"size past the image ends the walk", [&](Bytes &b) { u16(b, thirdAt + 4, 0xF000); }, SIZE_MAX, {5, 6, 7, 8}, {0x21, 0x22}, kMissing},
      // The cut also leaves the first variable's update link pointing past the end.
      {"image ends 9 bytes into a header", [](Bytes &) {}, thirdAt + 9, kMissing, {0x21, 0x22}, kMissing},
      {"image ends inside a record", [](Bytes &) {}, thirdAt + 12, kMissing, {0x21, 0x22}, kMissing},
      {"first record damaged: the store starts at the next", [&](Bytes &b) { b[firstAt] = 0; }, SIZE_MAX, kMissing, {0x21, 0x22}, {0x31}},
      {"first record erased: an empty store", [&](Bytes &b) { u16(b, firstAt + 4, 0xFFFF); }, SIZE_MAX, kMissing, kMissing, kMissing},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = clean.bytes;
    c.damage(image);
    // A cut image keeps only its first bytes (the GUID table goes with the rest).
    if (c.storeSize != SIZE_MAX) image.resize(c.storeSize);
    Store store(image);
    const std::pair<const char16_t *, EFI_GUID> names[] = {{u"First", kVendorA}, {u"Second", kVendorA}, {u"Third", kVendorB}};
    const Bytes *expected[] = {&c.first, &c.second, &c.third};
    for (size_t i = 0; i < 3; ++i) {
      Bytes data;
      const EFI_STATUS status = store.Read(names[i].first, names[i].second, &data);
      if (*expected[i] == kMissing) {
        EXPECT_EQ(status, EFI_NOT_FOUND) << i;
      } else {
        EXPECT_EQ(status, EFI_SUCCESS) << i;
        EXPECT_EQ(data, *expected[i]) << i;
      }
    }
  }
}

TEST(NvarStore, WalkVisitsEachVariableOnce) {
  nvarimage::Variable a = Named(u"A", kVendorA, {1});
  a.updates = {{2}, {3}};
  const nvarimage::Image image = nvarimage::BuildImage({a, Named(u"B", kVendorA, {4}), Named(u"C", kVendorB, {5})});
  Store store(image.bytes);
  std::vector<size_t> seen;
  for (UINT8 *r = FirstNvarRecord(&store.nvar); r != nullptr; r = NextNvarRecord(r, &store.nvar))
    seen.push_back(static_cast<size_t>(r - store.bytes.get()));
  EXPECT_EQ(seen, (std::vector<size_t>{image.records[0][0], image.records[1][0], image.records[2][0]}));
  Store none(Bytes{});
  EXPECT_EQ(FirstNvarRecord(&none.nvar), nullptr);
  EXPECT_EQ(NextNvarRecord(nullptr, &store.nvar), nullptr);
}

}  // namespace
