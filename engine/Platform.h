#pragma once
// The back end under a world: a window with a renderer and audio (SDL), or nothing (null).
#include <filesystem>
#include <memory>
#include <string>

namespace eng {

class Audio;
class Input;
class Renderer;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual bool headless() const = 0;
  // Moves the window's events into the input; false when the player closed the window.
  virtual bool PollEvents(Input& input) = 0;
  // Focus changes seen by PollEvents since the last call: +1 regained, -1 lost, 0 none.
  virtual int TakeFocusChange() { return 0; }
  virtual Renderer& renderer() = 0;
  virtual Audio& audio() = 0;
  // Shows the frame drawn last (a back end may skip it when the picture did not change).
  virtual void Present() {}
  // Waits up to `seconds` of real time, returning early when an event comes in.
  virtual void WaitForEvents(double seconds);
  // Seconds of real time since some fixed moment (monotonic).
  virtual double RealSeconds() const = 0;
  // The window's icon from an image file (nothing headless).
  virtual void SetWindowIcon(const std::string& /*imageFile*/) {}
  // A native alert with one button (logged headless).
  virtual void ShowAlert(const std::string& title, const std::string& message);
  // Opens an https: or mailto: address with the system (refused otherwise). The base checks the
  // address and logs it (headless); back ends call IsOpenableUrl before handing it on.
  virtual bool OpenURL(const std::string& url);
  static bool IsOpenableUrl(const std::string& url);
};

// Draws nothing, plays nothing, costs almost nothing.
std::unique_ptr<Platform> MakeNullPlatform();
// A resizable window titled `title` with the logical portrait screen letterboxed in it; null if
// no display can be opened. Defined by the SDL back end (engine/sdl/, the engine_sdl library),
// which only the programs that open a window link.
std::unique_ptr<Platform> MakeSdlPlatform(const std::string& title, int windowWidth, int windowHeight);
// Starts what a window of about this size needs before it is made (making it takes most of the
// start-up): loading the GL driver, and reading (or rasterising) the art, which MakeSdlPlatform
// takes over when the size was right. Rasterised sprites are kept in `spriteCacheFolder` for the
// next start (empty: not kept).
void PrepareWindow(const std::filesystem::path& spriteCacheFolder, int windowWidth, int windowHeight);

}  // namespace eng
