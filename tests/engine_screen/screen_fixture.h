// A small host for the text screen: pool boot services with an allocation
// that can be made to fail, timer events, and a Simple Text Output that keeps
// a character grid and a log of its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/system_table.h"

namespace screen_test {

inline std::u16string U(const char16_t *s) { return std::u16string(s); }

// The characters the test console and the glyph cache treat as two cells wide.
inline bool TestWide(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

struct Output {
  UINTN Column;
  UINTN Row;
  UINTN Attribute;
  std::u16string Text;
  bool operator==(const Output &o) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Output &o) {
  os << "(" << o.Column << "," << o.Row << " attr " << o.Attribute << " \"";
  for (char16_t c : o.Text) os << (c < 128 ? char(c) : '?');
  return os << "\")";
}

class RecordingConsole {
 public:
  RecordingConsole() {
    wrapped_.owner = this;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL &proto_ = wrapped_.proto;
    proto_.Reset = Reset;
    proto_.OutputString = OutputString;
    proto_.TestString = TestString;
    proto_.QueryMode = QueryMode;
    proto_.SetMode = SetMode;
    proto_.SetAttribute = SetAttribute;
    proto_.ClearScreen = ClearScreen;
    proto_.SetCursorPosition = SetCursorPosition;
    proto_.EnableCursor = EnableCursor;
    proto_.Mode = &mode_;
    SetModes({{80, 25}, {80, 50}, {100, 31}});
    SetMode(&wrapped_.proto, 2);
    calls.clear();
  }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Protocol() { return &wrapped_.proto; }

  void SetModes(std::vector<std::pair<UINTN, UINTN>> modes) {
    modes_ = std::move(modes);
    mode_.MaxMode = INT32(modes_.size());
  }

  char16_t Char(UINTN column, UINTN row) const { return grid_[row * 100 + column]; }
  UINTN Attr(UINTN column, UINTN row) const { return attrs_[row * 100 + column]; }

  std::vector<Output> outputs;
  std::vector<std::string> calls;
  std::set<std::pair<UINTN, UINTN>> written;  // cells OutputString touched
  bool scrolled = false;
  UINTN columns = 100, rows = 31;

 private:
  struct Wrapped {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL proto;  // first: This points here
    RecordingConsole *owner;
  };
  static RecordingConsole *Self(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p) { return reinterpret_cast<Wrapped *>(p)->owner; }

  static EFI_STATUS EFIAPI Reset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p, BOOLEAN) {
    Self(p)->calls.push_back("reset");
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p, const CHAR16 *s) {
    RecordingConsole *c = Self(p);
    c->outputs.push_back({UINTN(c->mode_.CursorColumn), UINTN(c->mode_.CursorRow), UINTN(c->mode_.Attribute), std::u16string(s)});
    c->calls.push_back("out");
    for (; *s; ++s) {
      UINTN col = UINTN(c->mode_.CursorColumn), row = UINTN(c->mode_.CursorRow);
      UINTN w = TestWide(*s) ? 2 : 1;
      if (row < 31 && col < 100) {
        c->grid_[row * 100 + col] = *s;
        c->attrs_[row * 100 + col] = UINTN(c->mode_.Attribute);
        c->written.insert({col, row});
      }
      col += w;
      if (col >= c->columns) {
        col = 0;
        ++row;
        if (row >= c->rows) {
          c->scrolled = true;
          row = c->rows - 1;
        }
      }
      c->mode_.CursorColumn = INT32(col);
      c->mode_.CursorRow = INT32(row);
    }
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI TestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, const CHAR16 *) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p, UINTN n, UINTN *cols, UINTN *rows) {
    RecordingConsole *c = Self(p);
    c->calls.push_back("query " + std::to_string(n));
    if (n >= c->modes_.size()) return EFI_UNSUPPORTED;
    *cols = c->modes_[n].first;
    *rows = c->modes_[n].second;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p, UINTN n) {
    RecordingConsole *c = Self(p);
    c->calls.push_back("setmode " + std::to_string(n));
    if (n >= c->modes_.size()) return EFI_UNSUPPORTED;
    c->mode_.Mode = INT32(n);
    c->columns = c->modes_[n].first;
    c->rows = c->modes_[n].second;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p, UINTN a) {
    Self(p)->calls.push_back("attr " + std::to_string(a));
    Self(p)->mode_.Attribute = INT32(a);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI ClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p) {
    RecordingConsole *c = Self(p);
    c->calls.push_back("clear");
    for (auto &g : c->grid_) g = u' ';
    for (auto &a : c->attrs_) a = UINTN(c->mode_.Attribute);
    c->mode_.CursorColumn = c->mode_.CursorRow = 0;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p, UINTN col, UINTN row) {
    RecordingConsole *c = Self(p);
    c->calls.push_back("pos " + std::to_string(col) + "," + std::to_string(row));
    c->mode_.CursorColumn = INT32(col);
    c->mode_.CursorRow = INT32(row);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI EnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *p, BOOLEAN on) {
    Self(p)->calls.push_back(on ? "cursor on" : "cursor off");
    return EFI_SUCCESS;
  }

  Wrapped wrapped_{};
  SIMPLE_TEXT_OUTPUT_MODE mode_{};
  std::vector<std::pair<UINTN, UINTN>> modes_;
  char16_t grid_[3100] = {};
  UINTN attrs_[3100] = {};
};

// Pool and timer boot services over the host heap.
class TestBootServices {
 public:
  TestBootServices() {
    bs_.AllocatePool = AllocatePool;
    bs_.FreePool = FreePool;
    bs_.SetMem = SetMem;
    bs_.CopyMem = CopyMem;
    bs_.CreateEvent = CreateEvent;
    bs_.SetTimer = SetTimer;
    bs_.CloseEvent = CloseEvent;
    bs_.LocateProtocol = LocateProtocol;
    self_ = this;
  }
  ~TestBootServices() { self_ = nullptr; }

  EFI_BOOT_SERVICES *Table() { return &bs_; }

  int failAllocationAfter = -1;  // allocations that still succeed; -1: all
  long live = 0;                 // allocations not yet freed
  EFI_STATUS setTimerStatus = EFI_SUCCESS;
  std::vector<std::string> eventCalls;
  std::set<void *> openEvents;

 private:
  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID **out) {
    if (self_->failAllocationAfter == 0) {
      *out = nullptr;
      return EFI_OUT_OF_RESOURCES;
    }
    if (self_->failAllocationAfter > 0) --self_->failAllocationAfter;
    *out = std::malloc(size ? size : 1);
    ++self_->live;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI FreePool(VOID *p) {
    std::free(p);
    --self_->live;
    return EFI_SUCCESS;
  }
  static VOID EFIAPI SetMem(VOID *p, UINTN n, UINT8 v) { std::memset(p, v, n); }
  static VOID EFIAPI CopyMem(VOID *d, const VOID *s, UINTN n) { std::memmove(d, s, n); }
  static EFI_STATUS EFIAPI CreateEvent(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY, VOID *, EFI_EVENT *event) {
    self_->eventCalls.push_back("create " + std::to_string(type) + " tpl " + std::to_string(tpl));
    *event = new int(0);
    self_->openEvents.insert(*event);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetTimer(EFI_EVENT, EFI_TIMER_DELAY type, UINT64 time) {
    self_->eventCalls.push_back("settimer " + std::to_string(int(type)) + " " + std::to_string(time));
    return self_->setTimerStatus;
  }
  static EFI_STATUS EFIAPI CloseEvent(EFI_EVENT e) {
    self_->eventCalls.push_back("close");
    self_->openEvents.erase(e);
    delete static_cast<int *>(e);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID *, VOID *, VOID **out) {
    *out = nullptr;
    return EFI_NOT_FOUND;
  }

  EFI_BOOT_SERVICES bs_{};
  static inline TestBootServices *self_ = nullptr;
};

// A system table with the test console, the screen images allocated and the
// glyph widths of the wide test characters known.
class ScreenTest : public ::testing::Test {
 public:
  void SetUp() override {
    st_.BootServices = boot.Table();
    st_.ConOut = console.Protocol();
    gSupportST = &st_;
    gSupportBS = boot.Table();
    gEngineST = &st_;
    gEngineBS = boot.Table();
    ScreenRows = 31;
    ScreenColumns = 100;
    DirtyFirstRow = DirtyLastRow = SCREEN_ROW_NONE;
    ASSERT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
    GetStringDisplayWidth(u"");  // allocates the glyph-width cache
    ASSERT_NE(GlyphWidthCache, nullptr);
    for (UINTN c = 0x4E00; c <= 0x9FFF; ++c) GlyphWidthCache[c] = 16;
  }

  void TearDown() override {
    FreeAndClear(&ActiveScreenBuffer);
    FreeAndClear(&ShadowScreenBuffer);
    FreeGlyphWidthCache();
    EXPECT_EQ(boot.live, 0) << "pool buffers leaked";
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gEngineST = nullptr;
    gEngineBS = nullptr;
  }

  // Flushes the whole image and forgets the console's calls.
  void FlushAll() {
    MarkScreenRowsDirty(0, ScreenRows - 1);
    FlushScreenBuffer();
    console.outputs.clear();
    console.calls.clear();
    console.written.clear();
  }

  void SetCell(UINTN column, UINTN row, char16_t c, UINT8 attribute) {
    ActiveScreenBuffer->Characters[row * ScreenColumns + column] = c;
    ActiveScreenBuffer->Attributes[row * ScreenColumns + column] = attribute;
  }

  std::u16string RowText(UINTN row, UINTN from, UINTN to) const {
    std::u16string s;
    for (UINTN c = from; c < to; ++c) s += ActiveScreenBuffer->Characters[row * ScreenColumns + c];
    return s;
  }

  TestBootServices boot;
  RecordingConsole console;

 private:
  EFI_SYSTEM_TABLE st_{};
};

}  // namespace screen_test
