/*
 * Runs an SDL window as the board's screen, keyboard and mouse. Pump drains the SDL queue through
 * HandleEvent, which turns keys into script names for the board's text input and mouse events into
 * calls of the mouse_ functions, and then presents a frame if one is due. Present scales the
 * framebuffer into picture_, and ToFramebuffer reads that rectangle back to map the mouse, so
 * positions follow the last frame drawn. Closing the window leaves Pump as a WindowClosed
 * exception; Final instead waits for the close itself.
 */
#include "sim/simulator/window.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "sim/simulator/script.h"

namespace boardsim {

namespace {

// The least time between two frames drawn by Pump, so about 33 frames a second at most; events are
// still taken at each call.
constexpr int kFrameMs = 30;

struct NamedSdlKey {
  SDL_Keycode key;
  const char *name;
};

const NamedSdlKey kNamedKeys[] = {
    {SDLK_F1, "F1"},         {SDLK_F2, "F2"},         {SDLK_F3, "F3"},           {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},         {SDLK_F6, "F6"},         {SDLK_F7, "F7"},           {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},         {SDLK_F10, "F10"},       {SDLK_F11, "F11"},         {SDLK_F12, "F12"},
    {SDLK_DELETE, "Delete"}, {SDLK_ESCAPE, "Escape"}, {SDLK_RETURN, "Enter"},    {SDLK_KP_ENTER, "Enter"},
    {SDLK_UP, "Up"},         {SDLK_DOWN, "Down"},     {SDLK_LEFT, "Left"},       {SDLK_RIGHT, "Right"},
    {SDLK_TAB, "Tab"},       {SDLK_BACKSPACE, "Backspace"}, {SDLK_HOME, "Home"}, {SDLK_END, "End"},
    {SDLK_INSERT, "Insert"}, {SDLK_PAGEUP, "PageUp"}, {SDLK_PAGEDOWN, "PageDown"},
};

// The order is fixed: F1 with Shift and Ctrl held gives "Shift+Ctrl+F1". Left and right modifier
// keys count alike.
std::string Modifiers(Uint16 mod) {
  std::string prefix;
  if ((mod & KMOD_SHIFT) != 0) prefix += "Shift+";
  if ((mod & KMOD_CTRL) != 0) prefix += "Ctrl+";
  if ((mod & KMOD_ALT) != 0) prefix += "Alt+";
  return prefix;
}

// A key without a name, a name ParseKeyName does not know, or a board without text input drops the
// key silently. The key is stamped with the board's clock, not the host's.
void PushNamedKey(host::Machine &machine, const std::string &name) {
  if (name.empty() || machine.text_input() == nullptr) return;
  std::optional<EFI_KEY_DATA> key = ParseKeyName(name);
  if (key) machine.text_input()->PushKey(*key, machine.platform().clock().Now());
}

}  // namespace

std::string SdlKeyName(SDL_Keycode key, Uint16 mod) {
  for (const NamedSdlKey &k : kNamedKeys)
    if (k.key == key) return Modifiers(mod) + k.name;
  // Characters come as text input unless Ctrl or Alt holds them back.
  if ((mod & (KMOD_CTRL | KMOD_ALT)) == 0) return {};
  if (key == SDLK_SPACE) return Modifiers(mod) + "Space";
  // SDL keycodes of letters are the lower-case characters, so Ctrl+Shift+A becomes "Shift+Ctrl+a".
  if (key > 0x20 && key < 0x7F) return Modifiers(mod) + static_cast<char>(key);
  return {};
}

Window::Window() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  window_ = SDL_CreateWindow("boardsim", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768, SDL_WINDOW_RESIZABLE);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // The destructor does not run when a constructor throws, so what was opened is undone here. The
  // error text is copied first, as the calls below may change it.
  if (renderer_ == nullptr) {
    std::string why = SDL_GetError();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("cannot open a window: " + why);
  }
  // SDL applies this hint when a texture is created, so it must be set before the first Present.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_StartTextInput();
}

Window::~Window() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

std::pair<int32_t, int32_t> Window::ToFramebuffer(int x, int y) const {
  if (picture_.w <= 0 || picture_.h <= 0 || tex_w_ <= 0 || tex_h_ <= 0) return {0, 0};
  // With an 800x600 framebuffer in a 1000x600 window, the picture is 800 wide and starts at x =
  // 100, so window x 500 gives pixel 400. Positions on the black borders are clamped to the
  // nearest edge pixel.
  int64_t fx = static_cast<int64_t>(x - picture_.x) * tex_w_ / picture_.w;
  int64_t fy = static_cast<int64_t>(y - picture_.y) * tex_h_ / picture_.h;
  fx = std::clamp<int64_t>(fx, 0, tex_w_ - 1);
  fy = std::clamp<int64_t>(fy, 0, tex_h_ - 1);
  return {static_cast<int32_t>(fx), static_cast<int32_t>(fy)};
}

void Window::HandleEvent(const SDL_Event &e, host::Machine &machine) {
  switch (e.type) {
    case SDL_QUIT: throw WindowClosed{};
    case SDL_KEYDOWN: PushNamedKey(machine, SdlKeyName(e.key.keysym.sym, e.key.keysym.mod)); break;
    case SDL_TEXTINPUT:
      // The text is UTF-8; bytes outside printable ASCII match neither branch and are skipped.
      for (const char *c = e.text.text; *c != 0; ++c) {
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) break;  // sent as a key already
        if (*c == ' ')
          PushNamedKey(machine, "Space");
        else if (*c > 0x20 && *c < 0x7F)
          PushNamedKey(machine, std::string(1, *c));
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouse_.move) {
        auto [x, y] = ToFramebuffer(e.motion.x, e.motion.y);
        mouse_.move(x, y);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (button >= 0 && mouse_.button) {
        // The pointer is moved first, so that the click lands where the button event happened.
        if (mouse_.move) {
          auto [x, y] = ToFramebuffer(e.button.x, e.button.y);
          mouse_.move(x, y);
        }
        mouse_.button(button, e.type == SDL_MOUSEBUTTONDOWN);
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      // A flipped wheel reports the opposite sign; negating it keeps positive as away from the
      // user.
      if (mouse_.wheel && e.wheel.y != 0) mouse_.wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      break;
    default: break;
  }
}

void Window::Present(host::Machine &machine) {
  host::GraphicsOutput *gop = machine.graphics_output();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (gop != nullptr) {
    int w = static_cast<int>(gop->Width()), h = static_cast<int>(gop->Height());
    // The texture is kept between frames and made anew when the board changes its mode, or when
    // the last attempt to create it failed.
    if (texture_ == nullptr || w != tex_w_ || h != tex_h_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      // The framebuffer's pixels are 32-bit 0x00RRGGBB values.
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      tex_w_ = w;
      tex_h_ = h;
    }
    if (texture_ != nullptr) {
      // SDL wants the pitch in bytes; Stride counts pixels of four bytes.
      SDL_UpdateTexture(texture_, nullptr, gop->Framebuffer().data(), static_cast<int>(gop->Stride() * 4));
      int win_w = 0, win_h = 0;
      SDL_GetRendererOutputSize(renderer_, &win_w, &win_h);
      // Scaled to fit, proportions kept, centred.
      double scale = std::min(static_cast<double>(win_w) / w, static_cast<double>(win_h) / h);
      picture_.w = std::max(1, static_cast<int>(w * scale));
      picture_.h = std::max(1, static_cast<int>(h * scale));
      picture_.x = (win_w - picture_.w) / 2;
      picture_.y = (win_h - picture_.h) / 2;
      SDL_RenderCopy(renderer_, texture_, nullptr, &picture_);
    }
  }
  SDL_RenderPresent(renderer_);
}

void Window::Pump(host::Machine &machine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e, machine);
  auto now = std::chrono::steady_clock::now();
  if (now - last_present_ >= std::chrono::milliseconds(kFrameMs)) {
    Present(machine);
    last_present_ = now;
  }
}

void Window::Final(host::Machine &machine, const std::string &why, bool hold) {
  Present(machine);
  const char *driver = SDL_GetCurrentVideoDriver();
  // On SDL's dummy and offscreen drivers nobody could close the window, so waiting would never
  // end.
  if (!hold || driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return;
  SDL_SetWindowTitle(window_, ("boardsim: " + why + " (close the window to quit)").c_str());
  SDL_Event e;
  while (SDL_WaitEvent(&e)) {
    if (e.type == SDL_QUIT) return;
    // Exposing or resizing the window needs a redraw, since Pump no longer runs here; keys and
    // mouse are ignored.
    if (e.type == SDL_WINDOWEVENT) Present(machine);
  }
}

}  // namespace boardsim
