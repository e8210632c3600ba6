// boardsim's window mode: an SDL2 window showing the board's framebuffer
// (scaled to fit, the picture's proportions kept), the keyboard fed to the
// board's consoles with the key names of the scripts, the mouse fed to the
// board pointer, and the virtual clock kept at real time.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "sim/simulator/real_time.h"
#include "uefi/protocols/simple_text_in.h"

namespace host {
class Machine;
}

namespace boardsim {

// Thrown out of the driver's frames when the user closes the window.
struct WindowClosed {};

// The script name of a key the window received ("Shift+F1", "Ctrl+a",
// "Enter"); empty when the key has none (a modifier alone) or arrives as text.
std::string SdlKeyName(SDL_Keycode key, Uint16 modifiers);

// What the mouse does, in framebuffer pixels.
struct MouseInput {
  std::function<void(int32_t x, int32_t y)> move;
  std::function<void(int button, bool down)> button;  // 0 left, 1 right, 2 middle
  std::function<void(int32_t notches)> wheel;          // positive: away from the user
};

class Window : public WatchedScreen {
 public:
  // Opens the window; throws std::runtime_error when there is no display.
  Window();
  ~Window() override;
  Window(const Window &) = delete;
  Window &operator=(const Window &) = delete;

  void SetMouseInput(MouseInput mouse) { mouse_ = std::move(mouse); }
  // Presents the last picture; with `hold`, keeps it on the screen until the
  // window is closed (not on a display nobody sees).
  void Final(host::Machine &machine, const std::string &why, bool hold);

 private:
  void Present(host::Machine &machine);
  // Takes the pending events and presents a frame when one is due.
  void Pump(host::Machine &machine) override;
  void HandleEvent(const SDL_Event &e, host::Machine &machine);
  // A window position as a framebuffer pixel (clamped to the picture).
  std::pair<int32_t, int32_t> ToFramebuffer(int x, int y) const;

  SDL_Window *window_ = nullptr;
  SDL_Renderer *renderer_ = nullptr;
  SDL_Texture *texture_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  SDL_Rect picture_{};  // where the framebuffer lands in the window
  MouseInput mouse_;
  std::chrono::steady_clock::time_point last_present_{};
};

}  // namespace boardsim
