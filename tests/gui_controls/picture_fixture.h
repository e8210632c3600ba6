// The board for the picture controls, the switch and the progress bar: the
// input board with an image-resource protocol whose pictures tell their id
// by their colour, firmware-volume pictures for image names, a property list
// builder, and a recorder of the item callback's events.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/engine_globals.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"
#include "platform/devices/image_resource/image_resource.h"
#include "platform/fv/firmware_volume.h"
#include "tests/gui_framework/input_fixture.h"

namespace pictest {

// Layout properties in list order; the builder keeps the values.
class PropertyList {
 public:
  PropertyList &U8(UINT32 id, UINT8 v) { return Add(id, PROPERTY_TYPE_BYTE, {v}); }
  PropertyList &U16(UINT32 id, UINT16 v) { return Add(id, PROPERTY_TYPE_WORD, {(uint8_t)v, (uint8_t)(v >> 8)}); }
  PropertyList &U32(UINT32 id, UINT32 v) {
    return Add(id, PROPERTY_TYPE_DWORD, {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
  }
  PropertyList &Guid(UINT32 id, const EFI_GUID &g) {
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&g);
    return Add(id, PROPERTY_TYPE_GUID, std::vector<uint8_t>(b, b + sizeof(EFI_GUID)));
  }
  LayoutPropertyNode *List() { return nodes_.empty() ? nullptr : &nodes_.front(); }

 private:
  PropertyList &Add(UINT32 id, UINT8 type, std::vector<uint8_t> bytes) {
    values_.push_back(std::move(bytes));
    nodes_.push_back({id, type, (UINT16)values_.back().size(), values_.back().data(), nullptr});
    if (nodes_.size() > 1) nodes_[nodes_.size() - 2].Next = &nodes_.back();
    return *this;
  }
  std::deque<std::vector<uint8_t>> values_;
  std::deque<LayoutPropertyNode> nodes_;
};

// One call of the item callback.
struct ItemEvent {
  UINT64 cookie;
  UINT32 event;
  bool has_argument;
  UINT32 argument;
  bool operator==(const ItemEvent &o) const {
    return cookie == o.cookie && event == o.event && has_argument == o.has_argument && (!has_argument || argument == o.argument);
  }
};

inline std::vector<ItemEvent> &RecordedEvents() {
  static std::vector<ItemEvent> events;
  return events;
}

inline VOID RecordItemEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  RecordedEvents().push_back(
      {Cookie, *Event, Argument != nullptr, Argument != nullptr ? *static_cast<UINT32 *>(Argument) : 0u});
}

constexpr UINT64 kCookie = 0x1234;
constexpr EFI_GUID kOtherPackage = {0x5a5a5a5a, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Hooks the control to the recorder, interactive, with the cookie.
inline void Bind(CControl *c, UINT64 cookie = kCookie) {
  c->SetActionCookie(cookie);
  c->SetItemCallback(RecordItemEvent);
  c->SetControlInteractive(TRUE);
}
// Places the control's view widget.
inline void Place(CControl *c, INT32 x, INT32 y, INT32 w, INT32 h) {
  c->GetWidget()->SetX(x);
  c->GetWidget()->SetY(y);
  c->GetWidget()->SetWidth(w);
  c->GetWidget()->SetHeight(h);
}

// A state, selection, focus and hover, and the look that goes with them.
inline void SetLook(CControl *c, INT32 state, UINT8 selected, UINT8 focused, INT32 hover) {
  c->State = state;
  c->Selected = selected;
  c->Focused = focused;
  c->Hover = hover;
  c->UpdateStateColours();
}

class PictureTest : public fwtest::InputTest {
 protected:
  PictureTest() {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(resources_.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
    gEngineBS = platform_.BootServices();
    RecordedEvents().clear();
  }
  ~PictureTest() override {
    gEngineBS = nullptr;
    RecordedEvents().clear();
  }

  // Pictures of the ids, in the front end's package and another one; the
  // colour of every pixel is 0xFF000000 + the id.
  void AddPictures(std::initializer_list<UINT16> ids) {
    for (UINT16 id : ids) {
      resources_.AddImage(FRONT_END_IMAGE_PACKAGE, id, Picture(id));
      resources_.AddImage(kOtherPackage, id, Picture(id));
    }
  }
  // Firmware-volume files holding the pictures of the given "ids"; a file's
  // GUID is NameGuid(id).
  void AddNamedPictures(std::initializer_list<UINT16> ids) {
    std::vector<host::FvFile> files;
    for (UINT16 id : ids) files.push_back({NameGuid(id), EFI_FV_FILETYPE_FREEFORM, {host::RawSection(Picture(id))}});
    volume_ = std::make_unique<host::FirmwareVolume>(host::BuildFirmwareVolume(files));
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(volume_->Install(platform_.BootServices(), &handle), EFI_SUCCESS);
  }
  static EFI_GUID NameGuid(UINT16 id) { return {0x0F0F0000u + id, 0x3333, 0x4444, {9, 9, 9, 9, 9, 9, 9, 9}}; }
  static std::vector<uint8_t> Picture(UINT16 id) { return host::MakeBmp32(2, 2, std::vector<uint32_t>(4, 0xFF000000u + id)); }

  // The id of the picture the widget holds, 0 for none.
  static UINT32 ShownId(CWidget *w) {
    return w != nullptr && w->GetImage() != nullptr ? w->GetImage()->PixelAt(0, 0) & 0xFFFFFF : 0;
  }
  // The id the widget paints: 0 when its image flag is off.
  static UINT32 PaintedId(CWidget *w) { return w != nullptr && w->GetImageShown() ? ShownId(w) : 0; }

  void PointerTo(INT32 x, INT32 y) {
    pointer_.MoveTo(x, y);
    PollPointerUntilIdle();
  }
  void ClickAt(INT32 x, INT32 y) {
    pointer_.MoveTo(x, y);
    pointer_.Click(host::BoardPointer::kLeft);
    PollPointerUntilIdle();
  }
  // The key goes to the focused widget.
  void Key(UINT16 scan, CHAR16 ch) {
    keyboard_.PushKey(scan, ch);
    GetInputManager()->PollKeyboard();
  }
  void Focus(CControl *c) {
    CFocusList *focus = GetPointerDispatcher()->Focus;
    focus->AddFocusEntry(c->GetWidget(), TRUE);
    focus->SetFocus(c->GetWidget());
  }
  // Animation ticks on the virtual clock, Ms at a time.
  void Run(uint64_t ms, uint64_t step = 1) {
    for (uint64_t t = 0; t < ms; t += step) {
      AdvanceMs(step);
      GetAnimationManager()->AnimationTick();
    }
  }

  host::ImageResource resources_;
  std::unique_ptr<host::FirmwareVolume> volume_;
};

}  // namespace pictest
