// The sprite atlas packed on first use, and the sprite cache behind it: what a later start reads
// must be what rasterising gives, and a stale or damaged cache must never show.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/sdl/SpriteAtlas.h"

namespace eng::sdl {
namespace {

namespace fs = std::filesystem;

// --- Packing one rectangle at a time ---

TEST(ShelfPacker, PlacesNeverOverlapAndStayInsideTheirPage) {
  constexpr int kPage = 256, kPad = 2;
  ShelfPacker packer(kPage, kPad);
  std::mt19937 rng(5);
  struct Placed {
    int page;
    SDL_Rect r;
  };
  std::vector<Placed> placed;
  for (int i = 0; i < 300; ++i) {
    // Mostly small, some of a quarter page or more (a page of their own).
    const int w = i % 37 == 0 ? 300 : i % 53 == 0 ? 200 : 1 + static_cast<int>(rng() % 90);
    const int h = i % 41 == 0 ? 260 : 1 + static_cast<int>(rng() % 90);
    const auto at = packer.Add(w, h);
    ASSERT_GE(at.page, 0);
    ASSERT_LT(at.page, packer.pageCount());
    const SDL_Point size = packer.pageSize(at.page);
    // Room for the one-pixel border on every side.
    EXPECT_GE(at.x, 1);
    EXPECT_GE(at.y, 1);
    EXPECT_LE(at.x + w + 1, size.x) << w << "x" << h;
    EXPECT_LE(at.y + h + 1, size.y) << w << "x" << h;
    const int usable = kPage - 2 * kPad;
    if (w > usable || h > usable || w * h * 4 > usable * usable) {
      EXPECT_TRUE(at.newPage);
      EXPECT_EQ(size.x, w + 2 * kPad);
      EXPECT_EQ(size.y, h + 2 * kPad);
    }
    placed.push_back({at.page, {at.x, at.y, w, h}});
  }
  // With its border, no sprite touches another.
  for (std::size_t a = 0; a < placed.size(); ++a)
    for (std::size_t b = a + 1; b < placed.size(); ++b) {
      if (placed[a].page != placed[b].page) continue;
      SDL_Rect ra = placed[a].r, rb = placed[b].r;
      ra = {ra.x - 1, ra.y - 1, ra.w + 2, ra.h + 2};
      rb = {rb.x, rb.y, rb.w, rb.h};
      EXPECT_FALSE(SDL_HasIntersection(&ra, &rb)) << a << " and " << b;
    }
  EXPECT_LT(packer.pageCount(), 40);  // shelves are reused, not one page a sprite
}

// --- The sprite cache ---

class SpriteCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("burstwood_sprite_cache_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    art = root / "art";
    cache = root / "cache";
    fs::create_directories(art);
    for (int i = 0; i < 12; ++i) Write("dot" + std::to_string(i), Circle(20 + 3 * i, i));
    Write("wide", R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="20">)"
                  R"(<rect x="0" y="0" width="150" height="20" fill="#00ff00"/></svg>)");
    std::ofstream(art / "nosize.svg") << "<svg><circle cx='5' cy='5' r='4'/></svg>";
    SetLogSink([this](LogLevel l, const std::string& s) {
      if (l >= LogLevel::Warning) warnings.push_back(s);
    });
  }
  void TearDown() override {
    SetLogSink({});
    fs::remove_all(root);
  }
  static std::string Circle(int size, int colour) {
    char svg[256];
    std::snprintf(svg, sizeof svg,
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">)"
                  R"(<circle cx="%d" cy="%d" r="%d" fill="#%02x40%02x"/></svg>)",
                  size, size, size / 2, size / 2, size / 2 - 1, colour * 20, 255 - colour * 20);
    return svg;
  }
  void Write(const std::string& name, const std::string& svg) { std::ofstream(art / (name + ".svg")) << svg; }

  // Every sprite of a source, in name order.
  struct Sprite {
    std::string name;
    int w = 0, h = 0;
    std::vector<Uint32> pixels;
    bool operator==(const Sprite&) const = default;
  };
  static std::vector<Sprite> All(ArtSource& s) {
    std::vector<Sprite> out;
    for (std::size_t i = 0; i < s.names().size(); ++i) {
      Sprite sp;
      sp.name = s.names()[i];
      EXPECT_TRUE(s.Pixels(static_cast<int>(i), sp.pixels, sp.w, sp.h)) << sp.name;
      out.push_back(std::move(sp));
    }
    return out;
  }
  static void WaitSettled(const ArtSource& s) {
    for (int i = 0; i < 2000 && !s.settled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(s.settled());
  }
  // The sprites as a source without any cache rasterises them.
  std::vector<Sprite> Rasterised() {
    auto s = ArtSource::Start(art, 1.5f, {});
    return All(*s);
  }
  // A cache file made by a first start, left settled.
  fs::path MakeCache() {
    auto first = ArtSource::Start(art, 1.5f, cache);
    WaitSettled(*first);
    EXPECT_FALSE(first->fromCache());
    return first->cacheFile();
  }

  fs::path root, art, cache;
  std::vector<std::string> warnings;
};

TEST_F(SpriteCacheTest, ALaterStartReadsWhatRasterisingGives) {
  const auto expected = Rasterised();
  ASSERT_EQ(expected.size(), 13u);  // nosize is left out
  const fs::path file = MakeCache();
  ASSERT_TRUE(fs::exists(file));
  // Written under a temporary name and renamed: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);

  auto second = ArtSource::Start(art, 1.5f, cache);
  EXPECT_EQ(All(*second), expected);
  EXPECT_TRUE(second->fromCache());
  EXPECT_TRUE(second->settled());
  // The wide sprite at 1.5 times its size.
  const auto wide = std::find_if(expected.begin(), expected.end(), [](const Sprite& s) { return s.name == "wide"; });
  ASSERT_NE(wide, expected.end());
  EXPECT_EQ(wide->w, 450);
  EXPECT_EQ(wide->h, 30);
}

// The first frame's sprites are read ahead while the renderer is being made: what is read ahead
// is what the file holds, taken once; a file damaged after that still shows them right, and the
// others are checked as always.
TEST_F(SpriteCacheTest, SpritesReadAheadAreTheStoredOnesAndAreTakenOnce) {
  const auto expected = Rasterised();
  const fs::path file = MakeCache();
  auto s = ArtSource::Start(art, 1.5f, cache);
  ASSERT_TRUE(s->fromCache());
  const std::vector<int> ahead = {0, 3, 12, 3, -1, 99};  // repeats and strangers are ignored
  s->Preload(ahead);
  fs::resize_file(file, 100);  // every sprite's pixels gone from the file
  warnings.clear();
  for (int i : {0, 3, 12}) {
    Sprite sp;
    ASSERT_TRUE(s->Pixels(i, sp.pixels, sp.w, sp.h));
    sp.name = s->names()[static_cast<std::size_t>(i)];
    EXPECT_EQ(sp, expected[static_cast<std::size_t>(i)]) << sp.name;
  }
  EXPECT_TRUE(warnings.empty());
  // Taken: read again from the damaged file, which is noticed, and rasterised again.
  Sprite again;
  EXPECT_TRUE(s->Pixels(0, again.pixels, again.w, again.h));
  again.name = s->names()[0];
  EXPECT_EQ(again, expected[0]);
  EXPECT_FALSE(warnings.empty());
}

TEST_F(SpriteCacheTest, SpritesAskedForWhileRasterisingAreRight) {
  const auto expected = Rasterised();
  // Asked for at once, in an order of their own, while the workers go through the list: each is
  // waited for or rasterised on this thread, never handed out half made.
  auto s = ArtSource::Start(art, 1.5f, cache);
  std::vector<int> order(s->names().size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  s->Want({order.back(), order.front()});
  for (int i : order) {
    Sprite sp;
    sp.name = s->names()[static_cast<std::size_t>(i)];
    ASSERT_TRUE(s->Pixels(i, sp.pixels, sp.w, sp.h));
    EXPECT_EQ(sp, expected[static_cast<std::size_t>(i)]) << sp.name;
  }
  WaitSettled(*s);
  auto again = ArtSource::Start(art, 1.5f, cache);
  EXPECT_TRUE(again->fromCache());
  EXPECT_EQ(All(*again), expected);
}

TEST_F(SpriteCacheTest, ChangedArtOrAnotherScaleIsNotTakenFromTheCache) {
  MakeCache();
  struct Case {
    const char* what;
    std::function<void()> change;
    float scale;
  };
  const Case cases[] = {
      {"an edited sprite", [&] { Write("dot3", Circle(40, 11)); }, 1.5f},
      {"a new sprite", [&] { Write("extra", Circle(16, 2)); }, 1.5f},
      {"a removed sprite", [&] { fs::remove(art / "dot7.svg"); }, 1.5f},
      {"another scale", [] {}, 1.25f},
  };
  for (const Case& c : cases) {
    c.change();
    auto fresh = ArtSource::Start(art, c.scale, {});
    const auto expected = All(*fresh);
    auto s = ArtSource::Start(art, c.scale, cache);
    EXPECT_EQ(All(*s), expected) << c.what;
    EXPECT_FALSE(s->fromCache()) << c.what;
    WaitSettled(*s);
    // The new cache is the new art's.
    auto next = ArtSource::Start(art, c.scale, cache);
    EXPECT_TRUE(next->fromCache()) << c.what;
    EXPECT_EQ(All(*next), expected) << c.what;
  }
}

TEST_F(SpriteCacheTest, ADamagedCacheIsNeverShownAndIsBuiltAgain) {
  const auto expected = Rasterised();
  const fs::path file = MakeCache();
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(good.size(), 1000u);
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
    bool seenAtStart;  // else only when the damaged sprite is read
  };
  const Case cases[] = {
      {"empty", [](std::string) { return std::string(); }, true},
      {"cut short", [](std::string s) { return s.substr(0, s.size() / 2); }, true},
      {"another magic", [](std::string s) { s[3] ^= 1; return s; }, true},
      {"a flipped key", [](std::string s) { s[9] ^= 1; return s; }, true},
      {"a flipped index byte", [](std::string s) { s[s.size() - 5] ^= 0x10; return s; }, true},
      {"a huge index size", [](std::string s) { s[8 * 5 - 1] = 0x7f; return s; }, true},
      {"a flipped pixel", [](std::string s) { s[60] ^= 0x40; return s; }, false},
      {"garbage", [](std::string s) { std::fill(s.begin(), s.end(), 'x'); return s; }, true},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.damage(good);
    warnings.clear();
    auto s = ArtSource::Start(art, 1.5f, cache);
    EXPECT_EQ(All(*s), expected) << c.what;
    EXPECT_EQ(s->fromCache(), !c.seenAtStart) << c.what;
    EXPECT_FALSE(warnings.empty()) << c.what;
    WaitSettled(*s);
    s.reset();
    if (!c.seenAtStart) {
      EXPECT_FALSE(fs::exists(file)) << c.what << ": dropped for the next start";
      MakeCache();
    }
    // Built again: the next start reads a good cache.
    warnings.clear();
    auto next = ArtSource::Start(art, 1.5f, cache);
    EXPECT_EQ(All(*next), expected) << c.what;
    EXPECT_TRUE(next->fromCache()) << c.what;
    for (const std::string& w : warnings) EXPECT_EQ(w.find("cache"), std::string::npos) << c.what << ": " << w;
  }
}

TEST_F(SpriteCacheTest, AStoppedStartLeavesNoTemporaryFileAndADeadWritersFileGoes) {
  fs::path file;
  {
    auto s = ArtSource::Start(art, 1.5f, cache);
    s->names();
    file = s->cacheFile();
  }  // stopped, perhaps before it finished
  for (const auto& e : fs::directory_iterator(cache)) EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
  // No cache yet, and a writer that died (no such process) left its temporary file.
  fs::remove(file);
  const fs::path dead = file.string() + ".tmp-999999999";
  std::ofstream(dead) << "half written";
  auto s = ArtSource::Start(art, 1.5f, cache);
  WaitSettled(*s);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(file));
  for (const auto& e : fs::directory_iterator(cache)) EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
}

// --- The atlas packs on first use ---

TEST_F(SpriteCacheTest, TheAtlasPacksOnlyWhatIsAskedForAndAgainAfterEmptying) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  {
    SpriteAtlas atlas(renderer);
    EXPECT_EQ(atlas.Build(art, 1.5f, cache), 13);
    EXPECT_EQ(atlas.packedCount(), 0);
    EXPECT_EQ(atlas.pageCount(), 0);
    EXPECT_TRUE(atlas.Has("dot2"));
    EXPECT_FALSE(atlas.Has("nosize"));
    EXPECT_EQ(atlas.Find("nosize"), nullptr);
    const AtlasSprite* dot = atlas.Find("dot2");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->rect.w, 39);  // 26 px at 1.5
    EXPECT_EQ(atlas.packedCount(), 1);
    EXPECT_EQ(atlas.pageCount(), 1);
    // The page's texture covers the sprite, not a whole page.
    EXPECT_EQ(atlas.pageBytes(), std::size_t{SpriteAtlas::kPageStep} * SpriteAtlas::kPageStep * 4);
    EXPECT_EQ(atlas.Find("dot2"), dot);  // packed once

    // The pixels in the page are the sprite's, with its edge copied one pixel out.
    const auto expected = Rasterised();
    auto wrongPixels = [&](const Sprite& want) {
      const AtlasSprite* s = atlas.Find(want.name);
      if (!s) return -1;
      SDL_Texture* page = atlas.page(s->page);
      // A software renderer's texture is a surface; read it back through a render target copy.
      SDL_Texture* target =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, want.w + 2, want.h + 2);
      if (!target) return -1;
      SDL_SetRenderTarget(renderer, target);
      SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
      const SDL_Rect src{s->rect.x - 1, s->rect.y - 1, want.w + 2, want.h + 2};
      SDL_RenderCopy(renderer, page, &src, nullptr);
      SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
      std::vector<Uint32> back(static_cast<std::size_t>((want.w + 2) * (want.h + 2)));
      const bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, back.data(), (want.w + 2) * 4) == 0;
      SDL_SetRenderTarget(renderer, nullptr);
      SDL_DestroyTexture(target);
      if (!read) return -1;
      auto at = [&](int x, int y) { return back[static_cast<std::size_t>((y + 1) * (want.w + 2) + (x + 1))]; };
      auto sprite = [&](int x, int y) { return want.pixels[static_cast<std::size_t>(y * want.w + x)]; };
      int wrong = 0;
      for (int y = -1; y <= want.h; ++y)
        for (int x = -1; x <= want.w; ++x)
          wrong += at(x, y) != sprite(std::clamp(x, 0, want.w - 1), std::clamp(y, 0, want.h - 1));
      return wrong;
    };
    const auto it = std::find_if(expected.begin(), expected.end(), [](const Sprite& s) { return s.name == "dot2"; });
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(wrongPixels(*it), 0);

    // One at a time the others make the shared page grow: what it held before is still there.
    for (const auto& s : expected) ASSERT_NE(atlas.Find(s.name), nullptr) << s.name;
    for (const auto& s : expected) EXPECT_EQ(wrongPixels(s), 0) << s.name;
    atlas.DropOutgrown();
    std::size_t covered = 0;
    for (int i = 0; i < atlas.pageCount(); ++i) {
      int w = 0, h = 0;
      ASSERT_EQ(SDL_QueryTexture(atlas.page(i), nullptr, nullptr, &w, &h), 0);
      EXPECT_LE(w, SpriteAtlas::kPageSize);
      EXPECT_LE(h, SpriteAtlas::kPageSize);
      covered += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    }
    EXPECT_EQ(atlas.pageBytes(), covered);
    EXPECT_EQ(atlas.packedCount(), 13);
    atlas.Evict();
    EXPECT_EQ(atlas.pageCount(), 0);
    EXPECT_EQ(atlas.packedCount(), 0);
    EXPECT_EQ(atlas.pageBytes(), 0u);
    const AtlasSprite* wide = atlas.Find("wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->rect.w, 450);
    EXPECT_EQ(atlas.pageCount(), 1);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST_F(SpriteCacheTest, ABigSpriteNoLongerDrawnGivesItsPageBackAndComesBackTheSame) {
  Write("backdrop", R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400">)"
                    R"(<rect x="0" y="0" width="400" height="400" fill="#3366aa"/>)"
                    R"(<circle cx="200" cy="200" r="150" fill="#ffcc00"/></svg>)");
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  {
    SpriteAtlas atlas(renderer);
    atlas.Build(art, 1.5f, cache);
    ASSERT_NE(atlas.Find("dot3"), nullptr);
    const std::size_t shared = atlas.pageBytes();
    const AtlasSprite* big = atlas.Find("backdrop");
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->rect.w, 600);
    const std::size_t both = atlas.pageBytes();
    ASSERT_GT(both, shared);
    const int bigPage = big->page;
    const std::string backdrop = "backdrop", dot = "dot3";
    // Still drawn: kept. Not drawn any more: its own page is emptied, the shared one stays.
    atlas.DropBigSpritesExcept({&backdrop, &dot});
    EXPECT_EQ(atlas.pageBytes(), both);
    atlas.DropBigSpritesExcept({&dot});
    EXPECT_EQ(atlas.pageBytes(), shared);
    EXPECT_EQ(atlas.page(bigPage), nullptr);
    EXPECT_EQ(atlas.packedCount(), 1);
    // Asked for again, it is packed again with the same pixels.
    big = atlas.Find("backdrop");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(atlas.pageBytes(), both);
    EXPECT_EQ(atlas.packedCount(), 2);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 600, 600);
    ASSERT_NE(target, nullptr);
    SDL_SetRenderTarget(renderer, target);
    SDL_SetTextureBlendMode(atlas.page(big->page), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, atlas.page(big->page), &big->rect, nullptr);
    std::vector<Uint32> back(600 * 600);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, back.data(), 600 * 4), 0);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_DestroyTexture(target);
    auto source = ArtSource::Start(art, 1.5f, {});
    const auto& names = source->names();
    const auto at = std::find(names.begin(), names.end(), "backdrop");
    ASSERT_NE(at, names.end());
    std::vector<Uint32> want;
    int w = 0, h = 0;
    ASSERT_TRUE(source->Pixels(static_cast<int>(at - names.begin()), want, w, h));
    EXPECT_EQ(back, want);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace eng::sdl
