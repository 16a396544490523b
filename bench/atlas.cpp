// Start-up cost of the sprite atlas (every SVG of assets/art rasterised and packed, or read from
// the sprite cache, or only a first frame's sprites) and the cost of drawing a board frame, on a
// software renderer over a plain surface (no display needed).
#include <SDL.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/sdl/SdlRenderer.h"

namespace {

// A software renderer over a plain surface, for the atlas benchmarks.
struct Surface {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  ~Surface() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
};

const std::filesystem::path kArt = std::filesystem::path(BURSTWOOD_ASSETS_DIR) / "art";

// The sprites a board's first frame draws (what BM_DrawBoardFrame draws).
const std::vector<std::string> kBoardSprites = {"background", "board_frame", "cell_dark", "cell_light", "block_blue",
                                                "block_green", "block_pink", "block_violet", "block_red", "block_yellow"};

// Every sprite rasterised (no cache) and packed: what a first start costs in all.
void BM_AtlasRasteriseAll(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Warning);
  const float scale = static_cast<float>(state.range(0)) / 100.0f;
  Surface out;
  if (!out.renderer) return state.SkipWithError("no software renderer");
  eng::sdl::SpriteAtlas atlas(out.renderer);
  for (auto _ : state) {
    const int n = atlas.Build(kArt, scale);
    for (const auto& name : atlas.source()->names()) benchmark::DoNotOptimize(atlas.Find(name));
    benchmark::DoNotOptimize(n);
  }
  state.counters["sprites"] = atlas.packedCount();
  state.counters["pages"] = atlas.pageCount();
  state.counters["page_MB"] = static_cast<double>(atlas.pageBytes()) / (1 << 20);
}
// Raster scale in hundredths: a 720 x 1280 window, and one twice as big.
BENCHMARK(BM_AtlasRasteriseAll)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A later start: the cache is read (listing and hashing the art included), then a board's first
// frame's sprites (range 1 == 0) or every sprite (1) are packed.
void BM_AtlasFromCache(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Warning);
  const float scale = static_cast<float>(state.range(0)) / 100.0f;
  const bool all = state.range(1) != 0;
  const auto cache = std::filesystem::temp_directory_path() / ("burstwood_bench_cache_" + std::to_string(::getpid()));
  Surface out;
  if (!out.renderer) return state.SkipWithError("no software renderer");
  {
    auto first = eng::sdl::ArtSource::Start(kArt, scale, cache);
    while (!first->settled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  eng::sdl::SpriteAtlas atlas(out.renderer);
  for (auto _ : state) {
    atlas.Build(kArt, scale, cache);
    if (!atlas.source()->fromCache()) return state.SkipWithError("the cache was not read");
    for (const auto& name : all ? atlas.source()->names() : kBoardSprites) benchmark::DoNotOptimize(atlas.Find(name));
  }
  state.counters["sprites"] = atlas.packedCount();
  state.counters["page_MB"] = static_cast<double>(atlas.pageBytes()) / (1 << 20);
  atlas.Clear();
  std::filesystem::remove_all(cache);
}
BENCHMARK(BM_AtlasFromCache)->Args({75, 0})->Args({75, 1})->Args({100, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// A first start's first frame: the board's sprites packed while the rest is being rasterised.
void BM_AtlasFirstFrameWithoutCache(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Warning);
  Surface out;
  if (!out.renderer) return state.SkipWithError("no software renderer");
  eng::sdl::SpriteAtlas atlas(out.renderer);
  std::vector<const std::string*> names;
  for (const auto& n : kBoardSprites) names.push_back(&n);
  for (auto _ : state) {
    atlas.Build(kArt, 0.75f);
    atlas.Prefetch(names);
    state.PauseTiming();
    atlas.Clear();  // waits for the background work, outside the figure
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AtlasFirstFrameWithoutCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of a full board: background, 81 cells, 81 blocks (some turning), a score text with an
// outline and a few rounded panels, drawn by the software renderer at the logical size.
void BM_DrawBoardFrame(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Warning);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!sdl) {
    state.SkipWithError("no software renderer");
    if (surface) SDL_FreeSurface(surface);
    return;
  }
  {
    eng::sdl::SdlRenderer renderer(sdl);
    renderer.LoadSprites(std::string(BURSTWOOD_ASSETS_DIR) + "/art");
    eng::Camera camera;
    camera.orthographicSize = 8.8f;
    std::vector<eng::DrawItem> items;
    auto sprite = [&](const char* name, eng::Vec3 at, eng::Vec2 size, float rotation = 0) {
      eng::DrawItem d;
      d.sprite = name;
      d.position = at;
      d.size = size;
      d.rotation = rotation;
      items.push_back(d);
    };
    sprite("background", {0, 0, 0}, {9.9f, 17.6f});
    sprite("board_frame", {0, 0, 0}, {9.6f, 9.6f});
    const char* blocks[] = {"block_blue", "block_green", "block_pink", "block_violet", "block_red", "block_yellow"};
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 9; ++c) sprite((r + c) % 2 ? "cell_dark" : "cell_light", {c - 4.0f, r - 4.0f, 0}, {1, 1});
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 9; ++c)
        sprite(blocks[(r * 7 + c * 3) % 6], {c - 4.0f, r - 4.0f, 0}, {0.94f, 0.94f}, (r * c) % 5 == 0 ? 15.0f : 0.0f);
    for (int i = 0; i < 3; ++i) {
      eng::DrawItem panel;
      panel.kind = eng::DrawKind::Rect;
      panel.screenSpace = true;
      panel.position = {-220.0f + 220 * i, 560, 0};
      panel.size = {200, 90};
      panel.cornerRadius = 30;
      panel.color = {0.1f, 0.2f, 0.3f, 0.6f};
      items.push_back(panel);
    }
    eng::DrawItem score;
    score.kind = eng::DrawKind::Text;
    score.screenSpace = true;
    score.text = "12345";
    score.position = {0, 560, 0};
    score.size = {56, 56};
    score.outline = {0, 0, 0, 1};
    items.push_back(score);
    for (auto _ : state) {
      renderer.Draw(items, camera);
      SDL_RenderFlush(sdl);
    }
    state.counters["items"] = static_cast<double>(items.size());
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrawBoardFrame)->Unit(benchmark::kMillisecond);

}  // namespace
