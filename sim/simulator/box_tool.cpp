/*
 * Turns a list of box kinds into calls on the post manager, one after another, and reports each
 * call's status and answer through emit. ParseBoxTools accepts only the names in BoxToolKinds, and
 * RunBoxTools has a branch for each of them, so a new kind needs both. The engine's boot services
 * and HII handle must be set up before RunBoxTools is called.
 */
#include "sim/simulator/box_tool.h"

#include <sstream>
#include <stdexcept>

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "platform/runtime/text_codec.h"

namespace boardsim {
namespace {

constexpr UINT16 kOk = 56, kCancel = 57, kYes = 58, kNo = 59;

// Other codes appear in hex, so EFI_INVALID_PARAMETER reads 0x8000000000000002 on a 64-bit build.
std::string Status(EFI_STATUS s) {
  if (s == EFI_SUCCESS) return "EFI_SUCCESS";
  if (s == EFI_ABORTED) return "EFI_ABORTED";
  if (s == EFI_UNSUPPORTED) return "EFI_UNSUPPORTED";
  if (s == EFI_NOT_READY) return "EFI_NOT_READY";
  std::ostringstream o;
  o << "0x" << std::hex << s;
  return o.str();
}

UINT16 NewText(const char16_t *text) { return SetHiiString(EngineHiiHandle, 0, u"en-US", text); }

}  // namespace

const std::vector<std::string> &BoxToolKinds() {
  static const std::vector<std::string> kinds = {"message", "yesno", "messageex", "info", "progress", "popup", "entry"};
  return kinds;
}

// Names must match exactly, so "info, popup" fails on " popup" with its space. A repeated kind is
// kept and shown again, and a trailing comma adds nothing.
std::vector<std::string> ParseBoxTools(const std::string &list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string kind;
  while (std::getline(in, kind, ',')) {
    bool known = false;
    for (const std::string &k : BoxToolKinds()) known |= k == kind;
    if (!known) throw std::invalid_argument("unknown box \"" + kind + "\" (message, yesno, messageex, info, progress, popup or entry)");
    out.push_back(kind);
  }
  if (out.empty()) throw std::invalid_argument("--box-tool needs a list of boxes");
  return out;
}

void RunBoxTools(POST_MANAGER_PROTOCOL &pm, const std::vector<std::string> &kinds,
                 const std::function<void(const std::string &, const std::string &)> &emit) {
  CHAR16 title[] = u"Board Tool";
  for (const std::string &kind : kinds) {
    EFI_STATUS s = EFI_SUCCESS;
    std::string details;
    if (kind == "message" || kind == "yesno") {
      CHAR16 text[] = u"The board tool has finished its checks.";
      CHAR16 question[] = u"Keep the new settings?";
      // Starts at a value that shows in the event as "result 255" if the call leaves it unwritten.
      UINT8 result = 0xFF;
      s = pm.ShowPostMessageBox(title, kind == "message" ? text : question, kind == "message" ? 1 : 3, &result);
      details = "result " + std::to_string(result);
    } else if (kind == "messageex") {
      CHAR16 text[] = u"Insert the update drive.";
      CHAR16 legend[] = u"F5: continue  Esc: skip";
      // These are the UEFI scan codes of F5 and Esc, matching the legend. The event prints them in
      // decimal: F5 is "key 15".
      POST_BOX_KEY keys[] = {{0x0F, 0, 0}, {0x17, 0, 0}};
      POST_BOX_KEY pressed{};
      s = pm.ShowPostMessageBoxEx(title, text, legend, 0, 0, nullptr, 0, keys, 2, nullptr, &pressed);
      details = "key " + std::to_string(pressed.ScanCode);
    } else if (kind == "info") {
      CHAR16 text[] = u"Reading the drives...";
      EFI_EVENT timer = nullptr;
      s = pm.ShowPostInfoBox(title, text, 2, &timer);
      // Stall counts microseconds, so this waits 2.5 s, longer than the 2 given to the box, before
      // the next kind starts.
      gEngineBS->Stall(2'500'000);
      details = "closed after 2 s";
    } else if (kind == "progress") {
      CHAR16 text[] = u"Checking the image";
      CHAR16 legend[] = u"Do not switch off";
      VOID *box = nullptr;
      // The first argument selects the step: 1 opens the box, 2 updates it and 3 closes it. The
      // box pointer links the calls.
      s = pm.RunPostProgressBox(1, title, text, legend, 0, &box, nullptr);
      for (UINTN p = 20; !EFI_ERROR(s) && p <= 100; p += 20) {
        CHAR16 step[] = u"Checking block 0";
        // Index 15 is the final digit of the text; at p = 60 it becomes '3'. One digit is enough,
        // as p / 20 stays within 1 to 5.
        step[15] = static_cast<CHAR16>(u'0' + p / 20);
        s = pm.RunPostProgressBox(2, nullptr, step, nullptr, p, &box, nullptr);
        gEngineBS->Stall(300'000);
      }
      pm.RunPostProgressBox(3, nullptr, nullptr, nullptr, 0, &box, nullptr);
      details = "100%";
    } else if (kind == "popup") {
      POST_MENU_ITEM items[5] = {};
      items[0].Token = kOk;
      items[1].Token = kCancel;
      items[2].Token = kYes;
      items[2].Type = 1;  // grey
      items[3].Token = kNo;
      items[4].Token = kNo;
      items[4].Type = 3;  // F10 leaves the menu
      items[4].ScanCode = 0x14;
      UINT16 selection = 0;
      s = pm.ShowPostPopupMenu(nullptr, NewText(u"Choose an action"), 0, items, 5, &selection);
      details = "selection " + std::to_string(selection);
    } else if (kind == "entry") {
      // Each buffer has one more element than the length in its item (8 and 4), for the
      // terminating zero; change them together.
      CHAR16 name[9] = u"board", pin[5] = {};
      POST_ENTRY_ITEM items[] = {{NewText(u"Name"), 8, 3, 0, {}, name}, {NewText(u"PIN"), 4, 1, 1, {}, pin}};
      s = pm.ShowPostCallbackMenu(EngineHiiHandle, NewText(u"Board Tool Settings"), items, 2, nullptr);
      // Only the PIN's length goes into the event, not its digits.
      details = "name " + host::Utf16ToUtf8(std::u16string(name)) + " pin " + std::to_string(std::u16string(pin).size()) + " digits";
    }
    emit("box", kind + " " + Status(s) + " " + details);
  }
}

}  // namespace boardsim
