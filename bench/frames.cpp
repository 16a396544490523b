// Frames in a window's terms: the heaviest move of the game (level 28: its two rainbows side by
// side fired on a full board), each frame's logic and drawing timed, next to a bare window that
// only clears and presents on the same renderer. And the allocations of the drawing code (the
// draw list and the renderer) per frame in steady state.
//
//   software   the SDL software renderer over a plain surface (no display needed)
//   gl         an SDL window with the accelerated renderer (needs a display, e.g. Xvfb; skipped
//              without one)
//
// Counters: p50_ms, p99_ms, max_ms over the frames of the move (logic = the world's step,
// draw = draw list + renderer, present = SDL_RenderPresent or a flush); the same of the thread's
// CPU time (cpu_...: on a busy machine a frame's wall time also holds the time other programs
// ran); drawCalls and items (drawn, and in the list) per frame; the software renderer's copied
// images and their pages; drawAllocsPerFrame. The map: its draw list and frame.
#include <SDL.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Draw.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "core/GameManager.h"
#include "engine/sdl/SdlRenderer.h"
#include "ui/Harness.h"

#include "CountingNew.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// The calling thread's CPU time so far.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// An SDL renderer to draw on: software over a 540 x 960 surface, or a window's accelerated one.
struct Target {
  SDL_Surface* surface = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool gl = false;

  explicit Target(bool accelerated) : gl(accelerated) {
    if (!accelerated) {
      surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
      if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
      return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) == "offscreen" || std::string(driver) == "dummy") return;
    window = SDL_CreateWindow("Burstwood bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  ~Target() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (surface) SDL_FreeSurface(surface);
    if (gl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void Present() const {
    if (window) SDL_RenderPresent(renderer);
    else SDL_RenderFlush(renderer);
  }
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void Report(benchmark::State& state, const char* prefix, const std::vector<double>& ms) {
  const std::string p(prefix);
  state.counters[p + "p50_ms"] = Percentile(ms, 0.5);
  state.counters[p + "p99_ms"] = Percentile(ms, 0.99);
  state.counters[p + "max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

// Level 28 after its goal board, waiting for the first tap.
std::unique_ptr<Harness> Level28() {
  HarnessOptions o;
  o.seed = 7;
  o.missionBoard = true;
  auto h = std::make_unique<Harness>(std::move(o));
  if (!h->LoadLevel(28) || !h->Start()) return nullptr;
  for (int i = 0; i < 60 * 10 && !h->AcceptsTaps(); ++i) h->StepFrames(1);
  return h;
}

void HeaviestMove(benchmark::State& state, bool gl) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Target target(gl);
  if (!target.renderer) {
    state.SkipWithError(gl ? "no display with an accelerated renderer" : "no software renderer");
    return;
  }
  eng::sdl::SdlRenderer renderer(target.renderer);
  renderer.LoadSprites(std::string(BURSTWOOD_ASSETS_DIR) + "/art");
  std::vector<double> logic, draw, frame, withPresent, cpuDraw, cpuFrame;
  double calls = 0, drawn = 0, listed = 0;
  std::vector<eng::DrawItem> items;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = Level28();
    if (!h) {
      state.SkipWithError("level 28 did not start");
      return;
    }
    eng::World& w = h->world();
    for (int i = 0; i < 3; ++i) {  // warm: the text cache, the kept picture
      eng::CollectDrawList(w, items);
      renderer.Draw(items, w.camera);
      target.Present();
      renderer.Presented();  // as the window does: finds out where the picture is kept
    }
    state.ResumeTiming();
    h->Tap(4, 4);
    for (int f = 0; f < 60 * 30; ++f) {
      const double c0 = CpuMs();
      const auto t0 = Clock::now();
      h->StepFrames(1);
      const double c1 = CpuMs();
      const auto t1 = Clock::now();
      eng::CollectDrawList(w, items);
      renderer.Draw(items, w.camera);
      const auto t2 = Clock::now();
      const double c2 = CpuMs();
      cpuDraw.push_back(c2 - c1);
      cpuFrame.push_back(c2 - c0);
      target.Present();
      renderer.Presented();
      const auto t3 = Clock::now();
      logic.push_back(Ms(t1 - t0));
      draw.push_back(Ms(t2 - t1));
      frame.push_back(Ms(t2 - t0));
      withPresent.push_back(Ms(t3 - t0));
      // BURSTWOOD_FRAME_SHOTS=DIR: a few frames of the first move as pictures, to compare looks.
      static const char* shots = std::getenv("BURSTWOOD_FRAME_SHOTS");
      if (shots && target.surface && logic.size() == static_cast<std::size_t>(f + 1) && f % 15 == 5)
        SDL_SaveBMP(target.surface, (std::string(shots) + "/move-" + std::to_string(f) + ".bmp").c_str());
      calls += renderer.lastFrameDrawCalls();
      drawn += renderer.lastFrameItemsDrawn();
      listed += static_cast<double>(items.size());
      if (f > 0 && (h->AcceptsTaps() || h->LevelOver())) break;
    }
    state.PauseTiming();
    h.reset();
    state.ResumeTiming();
  }
  Report(state, "logic_", logic);
  Report(state, "draw_", draw);
  Report(state, "logic_draw_", frame);
  Report(state, "frame_", withPresent);
  Report(state, "cpu_draw_", cpuDraw);
  Report(state, "cpu_logic_draw_", cpuFrame);
  const double frames = std::max<double>(1, static_cast<double>(frame.size()));
  state.counters["frames"] = static_cast<double>(frame.size()) / static_cast<double>(state.iterations());
  state.counters["drawCallsPerFrame"] = calls / frames;
  state.counters["itemsDrawnPerFrame"] = drawn / frames;
  state.counters["itemsListedPerFrame"] = listed / frames;
  state.counters["keptInBackBuffer"] = renderer.keepsPictureInBackBuffer();
  // The software renderer's turned and scaled images (4 bytes a texel, 512 x 512 a page).
  state.counters["copiedImages"] = static_cast<double>(renderer.spriteCopies().imageCount());
  state.counters["copyPages"] = renderer.spriteCopies().pageCount();
}
void BM_HeaviestMoveSoftware(benchmark::State& state) { HeaviestMove(state, false); }
void BM_HeaviestMoveGl(benchmark::State& state) { HeaviestMove(state, true); }
BENCHMARK(BM_HeaviestMoveSoftware)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeaviestMoveGl)->Unit(benchmark::kMillisecond)->Iterations(3);

// The level map as a new player sees it after the loading screen (level 1's popup open over it):
// the draw list of a frame, and a full software frame of it, as the camera scrolls up the map.
void BM_MapFrame(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Target target(false);
  if (!target.renderer) {
    state.SkipWithError("no software renderer");
    return;
  }
  eng::sdl::SdlRenderer renderer(target.renderer);
  renderer.LoadSprites(std::string(BURSTWOOD_ASSETS_DIR) + "/art");
  renderer.drawChangesOnly = false;
  HarnessOptions o;
  o.seed = 7;
  o.wholeGame = true;
  Harness h(std::move(o));
  for (int i = 0; i < 60 * 8 && GameManager::state() != GameState::Map; ++i) h.StepFrames(1);
  if (GameManager::state() != GameState::Map) {
    state.SkipWithError("the map did not open");
    return;
  }
  h.StepFrames(60 * 2);
  eng::World& w = h.world();
  std::vector<eng::DrawItem> items;
  std::vector<double> list, frame;
  double listed = 0;
  const eng::Vec2 start = w.camera.position;
  int f = 0;
  for (auto _ : state) {
    w.camera.position.y = start.y + static_cast<float>(f++ % 600) * 0.05f;  // up the map and back
    const auto t0 = Clock::now();
    eng::CollectDrawList(w, items);
    const auto t1 = Clock::now();
    renderer.Draw(items, w.camera);
    target.Present();
    const auto t2 = Clock::now();
    list.push_back(Ms(t1 - t0));
    frame.push_back(Ms(t2 - t0));
    listed += static_cast<double>(items.size());
  }
  w.camera.position = start;
  Report(state, "list_", list);
  Report(state, "frame_", frame);
  state.counters["itemsListedPerFrame"] = listed / static_cast<double>(std::max<std::size_t>(1, list.size()));
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

// The bare window's frame on the same renderer: clear and present.
void BarePresent(benchmark::State& state, bool gl) {
  Target target(gl);
  if (!target.renderer) {
    state.SkipWithError(gl ? "no display with an accelerated renderer" : "no software renderer");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    SDL_SetRenderDrawColor(target.renderer, 26, 33, 46, 255);
    SDL_RenderClear(target.renderer);
    target.Present();
    ms.push_back(Ms(Clock::now() - t0));
  }
  Report(state, "", ms);
}
void BM_BarePresentSoftware(benchmark::State& state) { BarePresent(state, false); }
void BM_BarePresentGl(benchmark::State& state) { BarePresent(state, true); }
BENCHMARK(BM_BarePresentSoftware)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_BarePresentGl)->Unit(benchmark::kMillisecond)->Iterations(600);

// Allocations of the drawing code per frame, in steady state: the waiting board of level 28
// (the mascot and the blocks' idle motion keep changing the picture), the heaviest move, and a
// full redraw of an unchanged frame.
void BM_DrawAllocations(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Target target(false);
  if (!target.renderer) {
    state.SkipWithError("no software renderer");
    return;
  }
  eng::sdl::SdlRenderer renderer(target.renderer);
  renderer.LoadSprites(std::string(BURSTWOOD_ASSETS_DIR) + "/art");
  auto h = Level28();
  if (!h) {
    state.SkipWithError("level 28 did not start");
    return;
  }
  std::vector<eng::DrawItem> items;
  auto drawFrame = [&] {
    eng::CollectDrawList(h->world(), items);
    renderer.Draw(items, h->world().camera);
  };
  for (int i = 0; i < 120; ++i) {  // warm
    h->StepFrames(1);
    drawFrame();
  }
  long long waiting = 0, move = 0, moveFrames = 0, full = 0;
  int framesAllocating = 0;
  for (auto _ : state) {
    waiting = 0;
    framesAllocating = 0;
    for (int i = 0; i < 300; ++i) {
      h->StepFrames(1);
      const long long at = gAllocations.load();
      drawFrame();
      const long long n = gAllocations.load() - at;
      waiting += n;
      framesAllocating += n != 0;
    }
  }
  // The move: the drawing of each of its frames (the pieces it spawns come and go). Then the same
  // move again on a new game: the drawing's buffers and caches have seen such frames before.
  long long again = 0, againFrames = 0;
  auto playMove = [&](long long& allocs, long long& frames) {
    h->Tap(4, 4);
    for (int f = 0; f < 60 * 30; ++f, ++frames) {
      h->StepFrames(1);
      const long long at = gAllocations.load();
      drawFrame();
      allocs += gAllocations.load() - at;
      if (f > 0 && (h->AcceptsTaps() || h->LevelOver())) break;
    }
  };
  playMove(move, moveFrames);
  h.reset();
  h = Level28();
  if (!h) {
    state.SkipWithError("level 28 did not start again");
    return;
  }
  for (int i = 0; i < 120; ++i) {
    h->StepFrames(1);
    drawFrame();
  }
  playMove(again, againFrames);
  renderer.drawChangesOnly = false;
  drawFrame();
  const long long at = gAllocations.load();
  for (int i = 0; i < 60; ++i) drawFrame();
  full = gAllocations.load() - at;
  state.counters["waitingAllocsPerFrame"] = static_cast<double>(waiting) / 300;
  state.counters["waitingFramesAllocating"] = framesAllocating;
  state.counters["moveAllocsPerFrame"] = moveFrames ? static_cast<double>(move) / static_cast<double>(moveFrames) : 0;
  state.counters["moveAgainAllocsPerFrame"] =
      againFrames ? static_cast<double>(again) / static_cast<double>(againFrames) : 0;
  state.counters["fullFrameAllocsPerFrame"] = static_cast<double>(full) / 60;
}
BENCHMARK(BM_DrawAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
