// The window back end: an SDL window and renderer with the letterboxed portrait screen, SDL_mixer
// audio, and the window's events turned into the engine's input.
#include <SDL.h>
#include <SDL_image.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifndef __ANDROID__
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Platform.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlRenderer.h"

namespace eng {

namespace sdl {

Key MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;  // the phone's back key
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    default: return Key::Other;
  }
}

std::optional<Vec2> EventTranslator::Map(float wx, float wy, bool clamp) const {
  const float rx = window_.x > 0 ? static_cast<float>(output_.x) / static_cast<float>(window_.x) : 1;
  const float ry = window_.y > 0 ? static_cast<float>(output_.y) / static_cast<float>(window_.y) : 1;
  return Letterbox::Fit(output_.x, output_.y).ToLogical(wx * rx, wy * ry, clamp);
}

void EventTranslator::Press(std::optional<Vec2> p, Input& input) {
  if (!p || held_) return;
  held_ = true;
  input.PointerDown(*p);
}

void EventTranslator::Move(std::optional<Vec2> p, Input& input) {
  if (held_ && p) input.PointerMove(*p);
}

void EventTranslator::Release(std::optional<Vec2> p, Input& input) {
  if (!held_ || !p) return;
  held_ = false;
  fingerDriven_ = false;
  input.PointerUp(*p);
}

bool EventTranslator::Feed(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: focus_ = 1; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focus_ = -1; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: resized_ = true; break;
        default: break;
      }
      break;
    // Touch becomes mouse events too; those copies are skipped so a tap counts once.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        Press(Map(static_cast<float>(e.button.x), static_cast<float>(e.button.y), false), input);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerDriven_)
        Move(Map(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), true), input);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDriven_)
        Release(Map(static_cast<float>(e.button.x), static_cast<float>(e.button.y), true), input);
      break;
    // Fingers: the first finger down drives the pointer until it lifts (normalised positions).
    case SDL_FINGERDOWN:
      if (!held_) {
        auto p = Map(e.tfinger.x * static_cast<float>(window_.x), e.tfinger.y * static_cast<float>(window_.y), false);
        if (p) {
          finger_ = e.tfinger.fingerId;
          fingerDriven_ = true;
          Press(p, input);
        }
      }
      break;
    case SDL_FINGERMOTION:
      if (fingerDriven_ && e.tfinger.fingerId == finger_)
        Move(Map(e.tfinger.x * static_cast<float>(window_.x), e.tfinger.y * static_cast<float>(window_.y), true), input);
      break;
    case SDL_FINGERUP:
      if (fingerDriven_ && e.tfinger.fingerId == finger_)
        Release(Map(e.tfinger.x * static_cast<float>(window_.x), e.tfinger.y * static_cast<float>(window_.y), true), input);
      break;
    case SDL_KEYDOWN:
      if (!e.key.repeat) input.KeyDown(MapKey(e.key.keysym.sym));
      break;
    case SDL_KEYUP: input.KeyUp(MapKey(e.key.keysym.sym)); break;
    case SDL_TEXTINPUT: input.TextInput(e.text.text); break;
    default: break;
  }
  return true;
}

namespace {

#ifdef __GLIBC__
constexpr int kWindowMallocArenas = 1;
// Blocks this big (texture storage, rasterised sprites) are mapped of their own and given back
// when freed: left to glibc, the threshold rises past the first freed one and later textures
// leave holes in the heap when an atlas page grows or is emptied.
constexpr int kWindowMmapThreshold = 256 << 10;
#endif
#ifdef __ANDROID__
constexpr bool kRendererOnThread = false;  // the activity's window and its EGL context stay on one thread
#else
constexpr bool kRendererOnThread = true;
#endif

// A renderer being made on a thread of its own while the game builds its scene; the thread lets go
// of the renderer's GL context at the end, for the game's thread to take it.
struct RendererMaker {
  std::thread thread;
  SDL_Renderer* made = nullptr;  // written by the thread before it ends
  std::string error;
  double readyAt = 0;  // ms after start
  std::atomic<bool> done{false};  // publishes the above
};

// "window: x11 video, renderer opengl ready 120 ms after start (...)": scripts read it.
void LogRendererReady(SDL_Renderer* renderer, double readyAt, const std::string& driver, const std::string& detail) {
  SDL_RendererInfo info;
  Log("window: ", driver, " video, renderer ", SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "?", " ready ",
      static_cast<int>(readyAt), " ms after start (", detail, ")");
}

class SdlPlatform : public Platform {
 public:
  // `renderer` null: `maker` makes it, and the first call that needs it waits for it (Ready).
  SdlPlatform(SDL_Window* window, SDL_Renderer* renderer, std::unique_ptr<RendererMaker> maker, std::string driver,
              std::string readyDetail)
      : window_(window), sdlRenderer_(renderer), renderer_(std::make_unique<SdlRenderer>(renderer)),
        audio_(std::make_unique<SdlAudio>(SdlAudio::OpenLater{})), maker_(std::move(maker)),
        driver_(std::move(driver)), readyDetail_(std::move(readyDetail)) {
    if (sdlRenderer_) {
      UpdateSizes();
      LogRendererReady(sdlRenderer_, MillisecondsSinceStart(), driver_, readyDetail_);
      audio_->StartOpening();
    } else {
      renderer_->awaitRenderer = [this] { Ready(); };
    }
    start_ = SDL_GetPerformanceCounter();
  }
  ~SdlPlatform() override {
    if (maker_ && maker_->thread.joinable()) maker_->thread.join();
    if (maker_ && maker_->made) SDL_DestroyRenderer(maker_->made);
    audio_.reset();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also closes SDL's system connections
  }

  bool headless() const override { return false; }

  bool PollEvents(Input& input) override {
    // The first frames step while the renderer is still being made; the window's events wait.
    if (!sdlRenderer_ && maker_ && !maker_->done) return true;
    if (!Ready()) return false;  // no renderer could be made: nothing can be shown
    bool keepGoing = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) uncovered_ = true;
      // Render targets can be lost with the device (some drivers): the kept picture goes with them.
      if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) renderer_->ForgetKeptPicture();
      if (!events_.Feed(e, input)) keepGoing = false;
      if (events_.TakeResized()) {
        UpdateSizes();
        renderer_->ForgetKeptPicture();  // a resized output holds no picture yet
        const Letterbox lb = renderer_->CurrentLetterbox();
        LogDebug("window: resized, letterbox scale ", lb.scale);
      }
    }
    return keepGoing;
  }

  int TakeFocusChange() override { return events_.TakeFocusChange(); }
  Renderer& renderer() override { return *renderer_; }
  Audio& audio() override { return *audio_; }
  // A frame that changed nothing is not presented, unless the window was uncovered meanwhile.
  void Present() override {
    if (!Ready()) return;
    if (renderer_->frameChanged() || (uncovered_ && renderer_->CopyKeptPicture())) {
      SDL_RenderPresent(sdlRenderer_);
      renderer_->Presented();
    }
    uncovered_ = false;
  }

  // Rounded up: a loop that sleeps until a timer is due must not wake just before it.
  void WaitForEvents(double seconds) override {
    Ready();
    const int ms = static_cast<int>(std::ceil(seconds * 1000));
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
  }

  double RealSeconds() const override {
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  }

  void SetWindowIcon(const std::string& imageFile) override {
    // The window is not touched while its renderer is being made (SDL may make it again).
    if (!sdlRenderer_) {
      iconFile_ = imageFile;
      return;
    }
    SDL_Surface* icon = IMG_Load(imageFile.c_str());
    if (!icon) {
      LogWarning("window: no icon (", IMG_GetError(), ")");
      return;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  void ShowAlert(const std::string& title, const std::string& message) override {
    Log("alert: ", title, ": ", message);
    Ready();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), window_);
  }

  bool OpenURL(const std::string& url) override {
    if (!IsOpenableUrl(url)) {
      LogWarning("OpenURL refused: not an https: or mailto: address");
      return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
      LogWarning("OpenURL failed: ", SDL_GetError());
      return false;
    }
    return true;
  }

 private:
  // Takes over the renderer made on its thread (once); false when none could be made.
  bool Ready() {
    if (sdlRenderer_) return true;
    if (!maker_) return false;
    if (maker_->thread.joinable()) maker_->thread.join();
    std::unique_ptr<RendererMaker> maker = std::move(maker_);
    if (!maker->made) {
      LogError("window: cannot create a renderer (", maker->error, "); the game cannot be shown");
      return false;
    }
    sdlRenderer_ = maker->made;
    renderer_->AttachRenderer(sdlRenderer_);
    UpdateSizes();
    LogRendererReady(sdlRenderer_, maker->readyAt, driver_,
                     readyDetail_ + ", made beside the scene, taken over " +
                         std::to_string(static_cast<int>(MillisecondsSinceStart())) + " ms after start");
    if (!iconFile_.empty()) SetWindowIcon(iconFile_);
    audio_->StartOpening();
    return true;
  }
  void UpdateSizes() {
    SDL_Point win{}, out{};
    SDL_GetWindowSize(window_, &win.x, &win.y);
    if (SDL_GetRendererOutputSize(sdlRenderer_, &out.x, &out.y) != 0) out = win;
    events_.SetSizes(win, out);
  }

  SDL_Window* window_;
  SDL_Renderer* sdlRenderer_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<SdlAudio> audio_;
  EventTranslator events_;
  Uint64 start_ = 0;
  bool uncovered_ = false;
  std::unique_ptr<RendererMaker> maker_;
  std::string driver_, readyDetail_;  // for the renderer's log line
  std::string iconFile_;   // asked for while the renderer was being made
};

}  // namespace
}  // namespace sdl

namespace {
// What PrepareWindow started, for MakeSdlPlatform to take over.
sdl::SdlRenderer::Prepared g_early;
std::filesystem::path g_spriteCacheFolder;
std::thread g_driverLoader;

// Loading Mesa's GL driver (which brings LLVM with it) is a good part of making the renderer.
// Loaded on a thread of its own while SDL starts, it is there when the renderer asks for it;
// where there is no such driver this finds nothing and costs nothing.
void LoadGlDriver() {
#if defined(__linux__) && !defined(__ANDROID__)
  for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0"}) dlopen(lib, RTLD_NOW | RTLD_LOCAL);
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("LIBGL_DRIVERS_PATH"); env && *env) dirs.emplace_back(std::string(env).substr(0, std::string(env).find(':')));
#if defined(__x86_64__)
  dirs.emplace_back("/usr/lib/x86_64-linux-gnu/dri");
#elif defined(__aarch64__)
  dirs.emplace_back("/usr/lib/aarch64-linux-gnu/dri");
#endif
  dirs.emplace_back("/usr/lib64/dri");
  dirs.emplace_back("/usr/lib/dri");
  for (const std::string& d : dirs) {
    const std::string driver = d + "/swrast_dri.so";  // Mesa's drivers are one library under many names
    if (::access(driver.c_str(), R_OK) == 0) {
      dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
      break;
    }
  }
#endif
}

// The start-up threads (rasterising the art, the driver's, the audio's) would each get an arena of
// their own, which keeps its pages after they are done: one window is served by one. Set before the
// first of them starts.
void LimitMallocArenas() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, sdl::kWindowMallocArenas);
  mallopt(M_MMAP_THRESHOLD, sdl::kWindowMmapThreshold);
#endif
}
}  // namespace

void PrepareWindow(const std::filesystem::path& spriteCacheFolder, int windowWidth, int windowHeight) {
  LimitMallocArenas();
  g_spriteCacheFolder = spriteCacheFolder;
  g_early = sdl::SdlRenderer::StartPreparing((DefaultAssetsDir() / "art").string(), windowWidth, windowHeight,
                                             spriteCacheFolder);
  // Last: while the loader loads, making a thread waits for it.
  if (!g_driverLoader.joinable()) g_driverLoader = std::thread(LoadGlDriver);
}

std::unique_ptr<Platform> MakeSdlPlatform(const std::string& title, int windowWidth, int windowHeight) {
  LimitMallocArenas();
  sdl::SdlRenderer::Prepared art = std::move(g_early);  // without a window it stops on the way out
  struct JoinLoader {
    ~JoinLoader() {
      if (g_driverLoader.joinable()) g_driverLoader.join();
    }
  } joinLoader;
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  const double startedAt = MillisecondsSinceStart();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    LogWarning("window: no display (", SDL_GetError(), ")");
    return nullptr;
  }
  const double videoAt = MillisecondsSinceStart();
  // Without a display SDL falls back to drivers that draw nowhere; that is no window, unless
  // someone asked for such a driver on purpose.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    LogWarning("window: no display (only the ", driver, " video driver is available)");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // Keep the asked size on the screen: shrink it, keeping its shape, to fit the display.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const float k = std::min({1.0f, 0.95f * static_cast<float>(usable.w) / static_cast<float>(windowWidth),
                              0.92f * static_cast<float>(usable.h) / static_cast<float>(windowHeight)});
    windowWidth = std::max(180, static_cast<int>(static_cast<float>(windowWidth) * k));
    windowHeight = std::max(320, static_cast<int>(static_cast<float>(windowHeight) * k));
  }
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        windowWidth, windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    LogWarning("window: cannot open a window (", SDL_GetError(), ")");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, 180, 320);
  const double windowAt = MillisecondsSinceStart();
  // Making the renderer takes a while: the art of the default assets folder (every world's, unless
  // told otherwise) is rasterised or read meanwhile, if that did not start before the window.
  int pixelsW = 0, pixelsH = 0;
  SDL_GetWindowSizeInPixels(window, &pixelsW, &pixelsH);
  const std::string artFolder = (DefaultAssetsDir() / "art").string();
  const float scale = sdl::RasterScaleFor(sdl::Letterbox::Fit(pixelsW, pixelsH).scale);
  if (!art.source || art.folder != artFolder || art.rasterScale != scale)
    art = sdl::SdlRenderer::StartPreparing(artFolder, pixelsW, pixelsH, g_spriteCacheFolder);
  // The renderer (with the GL driver, most of the start-up) is made on a thread of its own where the
  // window system allows it: the game builds its scene meanwhile. Elsewhere (Android, the
  // drivers that draw nowhere) it is made here.
  const bool onThread = sdl::kRendererOnThread && driver == "x11";
  auto loader = std::make_shared<std::thread>(std::move(g_driverLoader));
  auto make = [window, onThread, loader](sdl::RendererMaker& m) {
    if (loader->joinable()) loader->join();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) m.error = SDL_GetError();
    if (renderer && onThread && SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(window, nullptr);
    m.made = renderer;
    m.readyAt = MillisecondsSinceStart();
    if (onThread) SDL_TLSCleanup();  // SDL's per-thread data (its error text, the current context)
    m.done = true;
  };
  const std::string detail = "video from " + std::to_string(static_cast<int>(startedAt)) + " ms, window " +
                             std::to_string(static_cast<int>(videoAt)) + " ms, renderer " +
                             std::to_string(static_cast<int>(windowAt)) + " ms";
  auto maker = std::make_unique<sdl::RendererMaker>();
  SDL_Renderer* renderer = nullptr;
  if (onThread) {
    maker->thread = std::thread(make, std::ref(*maker));
  } else {
    make(*maker);
    renderer = maker->made;
    maker.reset();
    if (!renderer) {
      LogWarning("window: cannot create a renderer (", SDL_GetError(), ")");
      SDL_DestroyWindow(window);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return nullptr;
    }
  }
  auto platform = std::make_unique<sdl::SdlPlatform>(window, renderer, std::move(maker), driver, detail);
  auto& sdlRenderer = static_cast<sdl::SdlRenderer&>(platform->renderer());
  sdlRenderer.spriteCacheFolder = g_spriteCacheFolder;
  sdlRenderer.AdoptPrepared(std::move(art));
  return platform;
}

}  // namespace eng
