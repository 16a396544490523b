// The SDL back end without a display: a software renderer over a plain surface, and the event
// translation fed with hand-made SDL events.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/sdl/MixerLibrary.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlRenderer.h"

namespace eng::sdl {
namespace {

const std::filesystem::path kAssets = BURSTWOOD_ASSETS_DIR;

// --- Letterbox ---

struct FitCase {
  int w, h;
  float scale, x, y;
};

TEST(Letterbox, FitsThePortraitScreenKeepingItsShape) {
  const FitCase cases[] = {
      {720, 1280, 1, 0, 0},          // exact
      {1440, 2560, 2, 0, 0},         // twice as big
      {1000, 1280, 1, 140, 0},       // wider: bars left and right
      {720, 1480, 1, 0, 100},        // taller: bars above and below
      {1280, 720, 0.5625f, 437.5f, 0},  // landscape window
      {360, 640, 0.5f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Letterbox lb = Letterbox::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(lb.scale, c.scale);
    EXPECT_FLOAT_EQ(lb.x, c.x);
    EXPECT_FLOAT_EQ(lb.y, c.y);
    // The screen never leaves the output and touches two opposite sides.
    EXPECT_LE(lb.x + lb.width(), static_cast<float>(c.w) + 1e-3f);
    EXPECT_LE(lb.y + lb.height(), static_cast<float>(c.h) + 1e-3f);
    EXPECT_TRUE(std::fabs(lb.width() - static_cast<float>(c.w)) < 1e-3f ||
                std::fabs(lb.height() - static_cast<float>(c.h)) < 1e-3f);
  }
}

TEST(Letterbox, MapsOutputPixelsToLogicalPointsAndBack) {
  const Letterbox lb = Letterbox::Fit(1000, 1280);  // bars of 140 px left and right
  struct Case {
    float ox, oy;
    bool inside;
    Vec2 logical;
  };
  const Case cases[] = {
      {140, 0, true, {0, 1280}},     // upper left corner of the screen
      {860, 1280, true, {720, 0}},   // lower right
      {500, 640, true, {360, 640}},  // centre
      {100, 640, false, {0, 640}},   // in the left bar: clamped to the edge
      {900, -20, false, {720, 1280}},
  };
  for (const auto& c : cases) {
    auto p = lb.ToLogical(c.ox, c.oy, false);
    EXPECT_EQ(p.has_value(), c.inside) << c.ox << "," << c.oy;
    auto q = lb.ToLogical(c.ox, c.oy, true);
    ASSERT_TRUE(q.has_value());
    EXPECT_NEAR(q->x, c.logical.x, 1e-3);
    EXPECT_NEAR(q->y, c.logical.y, 1e-3);
    if (c.inside) {
      const SDL_FPoint back = lb.ToOutput(*q);
      EXPECT_NEAR(back.x, c.ox, 1e-3);
      EXPECT_NEAR(back.y, c.oy, 1e-3);
    }
  }
}

// --- Events ---

SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}

SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.fingerId = id;
  return e;
}

class EventsTest : public ::testing::Test {
 protected:
  Input input;
  EventTranslator events;
  std::vector<Input::PointerEvent> Frame() {
    input.BeginFrame();
    auto got = input.pointerEvents();
    input.EndFrame();
    return got;
  }
};

TEST_F(EventsTest, MouseBecomesThePointerInLogicalPixelsYUp) {
  events.SetSizes({360, 640}, {720, 1280});  // a high-density window: two pixels a point
  events.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 90, 160), input);
  events.Feed(MouseMotion(180, 320), input);
  events.Feed(MouseButton(SDL_MOUSEBUTTONUP, 360, 640), input);
  auto got = Frame();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, Input::PointerEvent::Down);
  EXPECT_EQ(got[0].screen, (Vec2{180, 960}));
  EXPECT_EQ(got[1].kind, Input::PointerEvent::Move);
  EXPECT_EQ(got[1].screen, (Vec2{360, 640}));
  EXPECT_EQ(got[2].kind, Input::PointerEvent::Up);
  EXPECT_EQ(got[2].screen, (Vec2{720, 0}));
}

TEST_F(EventsTest, PressInTheBarsIsIgnoredAndDragsOutsideAreClamped) {
  events.SetSizes({1000, 1280}, {1000, 1280});  // bars of 140 px left and right
  events.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 50, 640), input);
  events.Feed(MouseButton(SDL_MOUSEBUTTONUP, 50, 640), input);
  EXPECT_TRUE(Frame().empty());

  events.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 640), input);
  events.Feed(MouseMotion(990, 640), input);
  events.Feed(MouseButton(SDL_MOUSEBUTTONUP, 995, 1300), input);
  auto got = Frame();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].screen, (Vec2{360, 640}));
  EXPECT_EQ(got[1].screen, (Vec2{720, 640}));
  EXPECT_EQ(got[2].screen, (Vec2{720, 0}));
}

TEST_F(EventsTest, MovesWithoutAPressAreNotForwarded) {
  events.SetSizes({720, 1280}, {720, 1280});
  events.Feed(MouseMotion(100, 100), input);
  EXPECT_TRUE(Frame().empty());
}

TEST_F(EventsTest, ATouchCountsOnceThoughSdlAlsoSendsItAsMouse) {
  events.SetSizes({720, 1280}, {720, 1280});
  events.Feed(Finger(SDL_FINGERDOWN, 0.5f, 0.25f, 7), input);
  events.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 360, 320, SDL_TOUCH_MOUSEID), input);
  events.Feed(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 8), input);  // a second finger is ignored
  events.Feed(Finger(SDL_FINGERMOTION, 0.5f, 0.5f, 7), input);
  events.Feed(Finger(SDL_FINGERUP, 0.1f, 0.1f, 8), input);
  events.Feed(Finger(SDL_FINGERUP, 0.5f, 0.5f, 7), input);
  events.Feed(MouseButton(SDL_MOUSEBUTTONUP, 360, 640, SDL_TOUCH_MOUSEID), input);
  auto got = Frame();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, Input::PointerEvent::Down);
  EXPECT_EQ(got[0].screen, (Vec2{360, 960}));
  EXPECT_EQ(got[1].kind, Input::PointerEvent::Move);
  EXPECT_EQ(got[2].kind, Input::PointerEvent::Up);
  EXPECT_EQ(got[2].screen, (Vec2{360, 640}));
}

TEST_F(EventsTest, KeysTextFocusAndQuit) {
  struct KeyCase {
    SDL_Keycode sdl;
    Key key;
  };
  const KeyCase keys[] = {{SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_a, Key::A},
                          {SDLK_z, Key::Z},           {SDLK_0, Key::Num0},        {SDLK_9, Key::Num9},
                          {SDLK_RETURN, Key::Enter},  {SDLK_F3, Key::F3},         {SDLK_F12, Key::Other}};
  for (const auto& k : keys) EXPECT_EQ(MapKey(k.sdl), k.key) << k.sdl;

  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_ESCAPE;
  EXPECT_TRUE(events.Feed(down, input));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "h\xc3\xa9", sizeof(text.text.text));
  events.Feed(text, input);
  input.BeginFrame();
  EXPECT_TRUE(input.GetKeyDown(Key::Escape));
  EXPECT_EQ(input.typedText(), "h\xc3\xa9");
  input.EndFrame();

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  events.Feed(focus, input);
  EXPECT_EQ(events.TakeFocusChange(), -1);
  EXPECT_EQ(events.TakeFocusChange(), 0);
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  events.Feed(focus, input);
  EXPECT_EQ(events.TakeFocusChange(), 1);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(events.Feed(quit, input));
}

// --- Packing and SVG sizes ---

TEST(Atlas, ShelfPackingNeverOverlapsAndStaysInItsPage) {
  std::vector<PackRect> rects;
  for (int i = 0; i < 120; ++i) rects.push_back({20 + (i * 37) % 230, 16 + (i * 53) % 250});
  rects.push_back({900, 900});  // larger than a page of 512: a page of its own
  const int page = 512, pad = 2;
  const auto pages = PackShelves(rects, page, pad);
  ASSERT_GE(pages.size(), 2u);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& a = rects[i];
    ASSERT_GE(a.page, 0);
    ASSERT_LT(a.page, static_cast<int>(pages.size()));
    const SDL_Point size = pages[static_cast<std::size_t>(a.page)];
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.w, size.x);
    EXPECT_LE(a.y + a.h, size.y);
    if (a.w <= page - 2 * pad && a.h <= page - 2 * pad) {
      EXPECT_LE(size.x, page);
      EXPECT_LE(size.y, page);
    }
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      const auto& b = rects[j];
      if (a.page != b.page) continue;
      const bool apart = a.x + a.w + pad <= b.x || b.x + b.w + pad <= a.x || a.y + a.h + pad <= b.y ||
                         b.y + b.h + pad <= a.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

TEST(Atlas, ReadsTheNativeSizeOfAnSvg) {
  struct Case {
    const char* text;
    bool found;
    float w, h;
  };
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="64">)", true, 128, 64},
      {"<?xml version=\"1.0\"?>\n<svg\n width='40px'\n height='30px' viewBox='0 0 4 3'>", true, 40, 30},
      {R"(<svg viewBox="0 0 100 50">)", true, 100, 50},
      {R"(<svg width="100%" height="100%" viewBox="0 0 10 20">)", true, 10, 20},
      {R"(<svg width="0" height="10">)", false, 0, 0},
      {"<svg>", false, 0, 0},
      {"not an image", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto s = SvgNativeSize(c.text);
    ASSERT_EQ(s.has_value(), c.found) << c.text;
    if (s) {
      EXPECT_FLOAT_EQ(s->x, c.w);
      EXPECT_FLOAT_EQ(s->y, c.h);
    }
  }
}

TEST(Atlas, RasterSizeFollowsTheScaleWithinLimits) {
  struct Case {
    SDL_FPoint native;
    float scale;
    SDL_Point px;
  };
  const Case cases[] = {
      {{128, 128}, 1, {128, 128}},
      {{128, 128}, 2, {256, 256}},    // a one-cell block in a window twice the logical screen
      {{128, 64}, 0.5f, {64, 32}},
      {{720, 1280}, 2, {720, 1280}},  // a background never grows past its native size
      {{720, 1280}, 0.5f, {360, 640}},
      {{6000, 300}, 1, {2048, 102}},  // capped to a page, keeping its shape
      {{0.2f, 0.2f}, 1, {1, 1}},
  };
  for (const auto& c : cases) {
    const SDL_Point px = SpriteAtlas::RasterSize(c.native, c.scale);
    EXPECT_EQ(px.x, c.px.x) << c.native.x << "x" << c.native.y << " at " << c.scale;
    EXPECT_EQ(px.y, c.px.y) << c.native.x << "x" << c.native.y << " at " << c.scale;
  }
}

// --- A software renderer over a surface ---

class SurfaceTest : public ::testing::Test {
 protected:
  void Open(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    renderer = std::make_unique<SdlRenderer>(sdl);
  }
  void TearDown() override {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }
  // The window's first frames, drawn in full, which find out that the surface keeps its picture:
  // only then are changes drawn piecewise.
  void FindWhereThePictureIsKept() {
    for (int i = 0; i < 3; ++i) {
      renderer->Draw({}, camera);
      SDL_RenderFlush(sdl);
      renderer->Presented();
    }
    ASSERT_TRUE(renderer->keepsPictureInBackBuffer());
  }
  // Loads one sprite "half", 100 x 100: left half white, right half transparent.
  void LoadHalfWhiteSprite(const std::string& tag) {
    const auto dir = std::filesystem::temp_directory_path() / ("burstwood_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "half.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                       R"(<rect x="0" y="0" width="50" height="100" fill="#ffffff"/></svg>)";
    renderer->LoadSprites(dir.string());
    std::filesystem::remove_all(dir);
  }
  SDL_Color Pixel(int x, int y) {
    SDL_RenderFlush(sdl);
    const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static bool Near(SDL_Color a, Color b) {
    auto ch = [](Uint8 v, float f) { return std::abs(static_cast<int>(v) - static_cast<int>(f * 255 + 0.5f)) <= 3; };
    return ch(a.r, b.r) && ch(a.g, b.g) && ch(a.b, b.b);
  }
  static DrawItem RectItem(Vec3 pos, Vec2 size, Color c, bool screen) {
    DrawItem d;
    d.kind = DrawKind::Rect;
    d.position = pos;
    d.size = size;
    d.color = c;
    d.screenSpace = screen;
    return d;
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<SdlRenderer> renderer;
  Camera camera;  // 6.4 half height: 100 logical pixels a unit
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
};

TEST_F(SurfaceTest, BuildsTheAtlasFromEveryArtFile) {
  Open(720, 1280);
  renderer->LoadSprites((kAssets / "art").string());
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(kAssets / "art")) {
    if (e.path().extension() != ".svg") continue;
    ++files;
    const std::string name = e.path().stem().string();
    EXPECT_TRUE(renderer->HasSprite(name)) << name;
    const AtlasSprite* s = renderer->atlas().Find(name);
    if (!s) continue;
    int pw = 0, ph = 0;
    ASSERT_EQ(SDL_QueryTexture(renderer->atlas().page(s->page), nullptr, nullptr, &pw, &ph), 0);
    EXPECT_GE(s->rect.x, 0);
    EXPECT_GE(s->rect.y, 0);
    EXPECT_LE(s->rect.x + s->rect.w, pw) << name;
    EXPECT_LE(s->rect.y + s->rect.h, ph) << name;
  }
  EXPECT_GT(files, 0);
  EXPECT_EQ(renderer->atlas().spriteCount(), files);
  EXPECT_FALSE(renderer->HasSprite("no_such_sprite"));
  // Each of the six colours has its block, named by its colour word.
  for (const char* colour : {"blue", "green", "pink", "violet", "red", "yellow"})
    EXPECT_TRUE(renderer->HasSprite(std::string("block_") + colour)) << colour;
  // A one-cell block at scale 1 is rasterised at its native 128 px.
  const AtlasSprite* block = renderer->atlas().Find("block_blue");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->rect.w, 128);
  EXPECT_EQ(block->rect.h, 128);
}

TEST_F(SurfaceTest, RasterisesAtTheWindowScaleAndSkipsBrokenFiles) {
  Open(1440, 2560);
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood_art_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "dot.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="40">)"
                                    R"(<circle cx="25" cy="20" r="18" fill="#ff0000"/></svg>)";
  std::ofstream(dir / "nosize.svg") << "<svg><circle cx='5' cy='5' r='4'/></svg>";
  std::ofstream(dir / "readme.txt") << "not art";
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel l, const std::string& s) { if (l >= LogLevel::Warning) warnings.push_back(s); });
  renderer->LoadSprites(dir.string());
  SetLogSink({});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(renderer->atlas().spriteCount(), 1);
  const AtlasSprite* dot = renderer->atlas().Find("dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->rect.w, 100);  // twice the native size in a window twice the logical screen
  EXPECT_EQ(dot->rect.h, 80);
  EXPECT_FALSE(renderer->HasSprite("nosize"));
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(SurfaceTest, DrawsBarsBackgroundAndItemsWhereTheCameraSaysAndClipsToTheScreen) {
  Open(1000, 1280);  // bars of 140 px left and right
  camera.background = {0, 1, 0, 1};
  renderer->barColor = {0, 0, 0, 1};
  std::vector<DrawItem> items{
      RectItem({1, 0, 0}, {0.5f, 0.5f}, red, false),     // world: 100 px right of the centre
      RectItem({-300, 500, 0}, {40, 40}, blue, true),     // screen: left, near the top
      RectItem({-3.6f, -6.4f, 0}, {2, 2}, red, false),   // hangs over the left bar
  };
  renderer->Draw(items, camera);
  EXPECT_TRUE(Near(Pixel(20, 640), {0, 0, 0, 1}));       // bar
  EXPECT_TRUE(Near(Pixel(140 + 200, 300), {0, 1, 0, 1}));  // background
  EXPECT_TRUE(Near(Pixel(500 + 100, 640), red));          // world rect centre
  EXPECT_TRUE(Near(Pixel(500 + 100 + 30, 640), {0, 1, 0, 1}));  // just outside it
  EXPECT_TRUE(Near(Pixel(140 + 60, 1280 - 1140), blue));  // screen rect at logical (60, 1140)
  EXPECT_TRUE(Near(Pixel(140 + 10, 1275), red));          // the part over the screen is drawn
  EXPECT_TRUE(Near(Pixel(130, 1275), {0, 0, 0, 1}));      // the part over the bar is not
}

TEST_F(SurfaceTest, FillMethodsShowOnlyTheFilledPart) {
  Open(720, 1280);
  camera.background = {1, 1, 1, 1};
  struct Case {
    FillMethod method;
    float amount;
    // probes around the centre of a 200 px square: offsets (x right, y down) and whether filled
    std::vector<std::tuple<int, int, bool>> probes;
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0.5f, {{-50, 0, true}, {50, 0, false}}},
      {FillMethod::Vertical, 0.25f, {{0, 80, true}, {0, 20, false}, {0, -60, false}}},
      {FillMethod::Radial360, 0.25f, {{50, -50, true}, {50, 50, false}, {-50, 50, false}, {-50, -50, false}}},
      {FillMethod::Radial360, 0.75f, {{50, -50, true}, {50, 50, true}, {-50, 50, true}, {-50, -50, false}}},
      {FillMethod::Radial360, 0.9f, {{-90, -90, true}, {-5, -60, false}, {5, -60, true}}},
      {FillMethod::None, 0.1f, {{50, 50, true}, {-50, -50, true}}},
  };
  for (const auto& c : cases) {
    DrawItem d = RectItem({0, 0, 0}, {200, 200}, red, true);
    d.fillMethod = static_cast<int>(c.method);
    d.fillAmount = c.amount;
    renderer->Draw({d}, camera);
    for (auto [dx, dy, filled] : c.probes)
      EXPECT_EQ(Near(Pixel(360 + dx, 640 + dy), red), filled)
          << static_cast<int>(c.method) << " " << c.amount << " at " << dx << "," << dy;
  }
}

TEST_F(SurfaceTest, SpritesTakeTintRotationAndFlip) {
  Open(720, 1280);
  LoadHalfWhiteSprite("half");
  camera.background = {0, 0, 0, 1};
  DrawItem d;
  d.kind = DrawKind::Sprite;
  d.sprite = "half";
  d.screenSpace = true;
  d.size = {200, 200};
  d.color = {0, 0, 1, 1};
  struct Case {
    float rotation;
    bool flipX;
    int dx, dy;  // where the white half is, from the centre (x right, y down)
  };
  const Case cases[] = {{0, false, -50, 0},   {0, true, 50, 0},   {90, false, 0, 50},
                        {-90, false, 0, -50}, {90, true, 0, -50}, {180, true, -50, 0}};
  for (const auto& c : cases) {
    d.rotation = c.rotation;
    d.flipX = c.flipX;
    renderer->Draw({d}, camera);
    EXPECT_TRUE(Near(Pixel(360 + c.dx, 640 + c.dy), {0, 0, 1, 1})) << c.rotation << " " << c.flipX;
    EXPECT_TRUE(Near(Pixel(360 - c.dx, 640 - c.dy), {0, 0, 0, 1})) << c.rotation << " " << c.flipX;
  }
}

TEST_F(SurfaceTest, SmallTurnedSpritesAreCopiedFromImagesTurnedOnce) {
  Open(720, 1280);
  LoadHalfWhiteSprite("small");
  camera.background = {0, 0, 0, 1};
  DrawItem d;
  d.sprite = "half";
  d.screenSpace = true;
  d.size = {40, 40};
  d.color = {0, 0, 1, 1};
  struct Case {
    float rotation;
    bool flipX, flipY;
    int dx, dy;  // the middle of the white half, from the centre (x right, y down)
  };
  const Case cases[] = {{30, false, false, -9, 5}, {30, true, false, 9, -5},   {135, false, false, 7, 7},
                        {-60, false, true, -5, -9}, {-60, true, true, 5, 9},   {0.3f, false, false, -10, 0},
                        {89.8f, false, false, 0, 10}, {270.2f, true, false, 0, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotation) + (c.flipX ? " flipX" : "") + (c.flipY ? " flipY" : ""));
    d.rotation = c.rotation;
    d.flipX = c.flipX;
    d.flipY = c.flipY;
    renderer->Draw({d}, camera);
    EXPECT_TRUE(Near(Pixel(360 + c.dx, 640 + c.dy), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(Pixel(360 - c.dx, 640 - c.dy), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(Pixel(360 + 3 * c.dx, 640 + 3 * c.dy), {0, 0, 0, 1}));  // nothing past its edge
    EXPECT_EQ(renderer->lastFrameDrawCalls(), 1);
  }
  // A full turn in small steps reuses the images of the steps it rounds to, and fades by the copy.
  d.flipX = d.flipY = false;
  const std::size_t before = renderer->spriteCopies().imageCount();
  for (int degrees = 0; degrees < 720; ++degrees) {
    d.rotation = 0.5f * static_cast<float>(degrees) + 0.1f;
    d.color.a = degrees % 2 ? 0.5f : 1;
    renderer->Draw({d}, camera);
  }
  const std::size_t made = renderer->spriteCopies().imageCount() - before;
  EXPECT_GT(made, 90u);
  EXPECT_LE(made, 184u);  // 2 pi r steps for the 40 px square's corners, and no more
  EXPECT_TRUE(Near(Pixel(350, 640), {0, 0, 0.5f, 1}));  // the last, at half strength
}

TEST_F(SurfaceTest, ASpriteScaledAtTheSameSizeFrameAfterFrameIsCopiedFromOneScaledImage) {
  Open(720, 1280);
  LoadHalfWhiteSprite("scaled");
  camera.background = {0, 0, 0, 1};
  DrawItem d;
  d.sprite = "half";
  d.screenSpace = true;
  d.color = {1, 0, 0, 1};
  const std::size_t start = renderer->spriteCopies().imageCount();
  // Growing by a pixel every other frame, as an animation scales it: sizes passed through make
  // nothing.
  for (int px = 60; px < 80; ++px) {
    d.size = {static_cast<float>(px), static_cast<float>(px)};
    renderer->Draw({d}, camera);
    d.position.x += 1;
    renderer->Draw({d}, camera);
  }
  d.position.x = 0;
  EXPECT_EQ(renderer->spriteCopies().imageCount(), start);
  struct Case {
    float size;
    Vec3 at;
    Color tint;
  };
  const Case cases[] = {{60, {0, 0, 0}, {1, 0, 0, 1}}, {60, {100.4f, -50.7f, 0}, {0, 1, 0, 1}},
                        {44, {-30, 20, 0}, {0, 0, 1, 0.5f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    d.size = {c.size, c.size};
    d.position = c.at;
    d.color = c.tint;
    for (int i = 0; i < SpriteCopies::kAsksBeforeScaling + 1; ++i) renderer->Draw({d}, camera);
    const int cx = 360 + static_cast<int>(c.at.x), cy = 640 - static_cast<int>(c.at.y);
    const int quarter = static_cast<int>(c.size) / 4;
    EXPECT_TRUE(Near(Pixel(cx - quarter, cy), {c.tint.r * c.tint.a, c.tint.g * c.tint.a, c.tint.b * c.tint.a, 1}));
    EXPECT_TRUE(Near(Pixel(cx + quarter, cy), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(Pixel(cx - quarter, cy - static_cast<int>(c.size) / 2 - 2), {0, 0, 0, 1}));
  }
  EXPECT_EQ(renderer->spriteCopies().imageCount(), start + 2);  // one for each size
}

TEST_F(SurfaceTest, BatchesKeepTheDrawingOrderAcrossPagesKindsAndTints) {
  Open(720, 1280);
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood_pages_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Two white squares too big to share an atlas page.
  for (const char* name : {"a", "b"})
    std::ofstream(dir / (std::string(name) + ".svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="1200">)"
           R"(<rect x="0" y="0" width="1200" height="1200" fill="#ffffff"/></svg>)";
  renderer->LoadSprites(dir.string());
  std::filesystem::remove_all(dir);
  ASSERT_NE(renderer->atlas().Find("a"), nullptr);
  ASSERT_NE(renderer->atlas().Find("b"), nullptr);
  ASSERT_NE(renderer->atlas().Find("a")->page, renderer->atlas().Find("b")->page);
  camera.background = {0, 0, 0, 1};
  const Color green{0, 1, 0, 1};
  // Turned, so the software renderer batches them too; all over the centre of the screen.
  auto sprite = [](const char* name, Color c) {
    DrawItem d;
    d.sprite = name;
    d.screenSpace = true;
    d.size = {200, 200};
    d.rotation = 30;
    d.color = c;
    return d;
  };
  struct Case {
    const char* name;
    std::vector<DrawItem> items;
    Color top;
    int calls;
  };
  const Case cases[] = {
      {"one page, three tints", {sprite("a", red), sprite("a", green), sprite("a", blue)}, blue, 1},
      {"two pages", {sprite("a", red), sprite("b", blue)}, blue, 2},
      {"two pages the other way", {sprite("b", blue), sprite("a", red)}, red, 2},
      {"back to the first page", {sprite("a", red), sprite("b", blue), sprite("a", green)}, green, 3},
      {"a rectangle between", {sprite("a", red), RectItem({0, 0, 0}, {80, 80}, green, true)}, green, 2},
      {"a sprite over the rectangle", {RectItem({0, 0, 0}, {80, 80}, green, true), sprite("b", blue)}, blue, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    renderer->Draw(c.items, camera);
    EXPECT_TRUE(Near(Pixel(360, 640), c.top));
    EXPECT_EQ(renderer->lastFrameDrawCalls(), c.calls);
    EXPECT_EQ(renderer->lastFrameItemsDrawn(), static_cast<int>(c.items.size()));
  }
}

TEST_F(SurfaceTest, WhatAnOpaqueBackgroundCoversIsNotDrawn) {
  Open(720, 1280);
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood_cover_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "wall.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="720" height="1280">)"
                                     R"(<rect x="0" y="0" width="720" height="1280" fill="#00ff00"/></svg>)";
  renderer->LoadSprites(dir.string());
  std::filesystem::remove_all(dir);
  camera.background = {0, 0, 0, 1};
  const Color green{0, 1, 0, 1}, half{0.5f, 0.5f, 0, 1};
  struct Case {
    const char* name;
    Vec2 wallSize;  // logical pixels; the screen is 720 x 1280
    float wallAlpha;
    int drawn;
    Color edge, inside;
  };
  const Case cases[] = {
      {"covering the screen", {730, 1290}, 1, 2, green, green},
      {"a little short of the edge", {700, 1290}, 1, 3, red, green},
      {"see-through", {730, 1290}, 0.5f, 3, half, half},
      {"blown up, its filtered edge near the screen's", {722, 1282}, 1, 3, green, green},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawItem wall;
    wall.sprite = "wall";
    wall.screenSpace = true;
    wall.size = c.wallSize;
    wall.color = {1, 1, 1, c.wallAlpha};
    renderer->Draw({RectItem({0, 0, 0}, {800, 1400}, red, true), wall, RectItem({0, 0, 0}, {40, 40}, blue, true)},
                   camera);
    EXPECT_EQ(renderer->lastFrameItemsDrawn(), c.drawn);
    EXPECT_TRUE(Near(Pixel(360, 640), blue));
    EXPECT_TRUE(Near(Pixel(2, 640), c.edge));
    EXPECT_TRUE(Near(Pixel(100, 640), c.inside));
  }
}

TEST_F(SurfaceTest, ABackgroundReachingPastTheEdgeIsCutToTheOutputAndRedrawnPiecewise) {
  // The software renderer would scale such a background whole for every region it is drawn in; cut
  // to the output it costs what shows. A flipped one is still flipped whole: a few regions of it
  // cost more than one full frame.
  Open(720, 1280);
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood_edge_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Green left half, blue right half.
  std::ofstream(dir / "wall.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="720" height="1280">)"
                                     R"(<rect x="0" y="0" width="360" height="1280" fill="#00ff00"/>)"
                                     R"(<rect x="360" y="0" width="360" height="1280" fill="#0000ff"/></svg>)";
  renderer->LoadSprites(dir.string());
  std::filesystem::remove_all(dir);
  FindWhereThePictureIsKept();
  struct Case {
    const char* name;
    Vec2 wallSize;
    float wallX;
    bool flipX, full;
  };
  const Case cases[] = {{"past the edge", {1000, 1320}, 0, false, false},
                        {"past the edge, off centre", {1000, 1320}, 100, false, false},
                        {"inside the screen", {700, 1260}, 0, false, false},
                        {"flipped past the edge", {1000, 1320}, 0, true, true}};
  const Color green{0, 1, 0, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = [&](float shift) {
      DrawItem wall;
      wall.sprite = "wall";
      wall.screenSpace = true;
      wall.position = {c.wallX, 0, 0};
      wall.size = c.wallSize;
      wall.flipX = c.flipX;
      std::vector<DrawItem> items{wall};
      for (int i = 0; i < 6; ++i)
        items.push_back(RectItem({-250.0f + 100 * i + shift, -500.0f + 120 * i, 0}, {20, 20}, red, true));
      renderer->Draw(items, camera);
    };
    frame(0);
    // The halves meet where the wall's middle is, whatever was cut off it.
    const int middle = 360 + static_cast<int>(c.wallX);
    const Color left = c.flipX ? blue : green, right = c.flipX ? green : blue;
    EXPECT_TRUE(Near(Pixel(middle - 2, 1000), left));
    EXPECT_TRUE(Near(Pixel(middle + 2, 1000), right));
    const float from = 360 + c.wallX - c.wallSize.x / 2, to = 360 + c.wallX + c.wallSize.x / 2;
    EXPECT_TRUE(Near(Pixel(static_cast<int>(std::max(0.0f, from + 2)), 1000), left));
    EXPECT_TRUE(Near(Pixel(static_cast<int>(std::min(719.0f, to - 2)), 1000), right));
    frame(0);
    frame(6);
    EXPECT_EQ(renderer->lastFrameWasFull(), c.full);
    EXPECT_EQ(renderer->redrawnRegions().size(), c.full ? 0u : 6u);
  }
}

// White text with a red outline, 60 px high, starting at its anchor.
DrawItem OutlinedText(const std::string& text) {
  DrawItem t;
  t.kind = DrawKind::Text;
  t.screenSpace = true;
  t.text = text;
  t.size = {60, 60};
  t.color = {1, 1, 1, 1};
  t.outline = {1, 0, 0, 1};
  t.align = static_cast<int>(TextAlign::Left);
  return t;
}

// The window's renderer can be made on another thread while the scene is built: until it is
// attached, text is measured as by an attached one, the art is only noted, and the first frame
// waits for it and then draws what an attached renderer draws.
TEST_F(SurfaceTest, ARendererAttachedLateMeasuresMeanwhileAndItsFirstFrameDrawsTheSame) {
  Open(360, 640);
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood_late_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "dot.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                    R"(<circle cx="50" cy="50" r="45" fill="#ff0000"/></svg>)";
  SDL_Surface* lateSurface = SDL_CreateRGBSurfaceWithFormat(0, 360, 640, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(lateSurface, nullptr);
  SDL_Renderer* lateSdl = SDL_CreateSoftwareRenderer(lateSurface);
  ASSERT_NE(lateSdl, nullptr);
  {
    SdlRenderer late(nullptr);
    int waits = 0;
    late.awaitRenderer = [&] {
      ++waits;
      late.AttachRenderer(lateSdl);
    };
    EXPECT_EQ(late.TextWidth("Level 12", 40, true), renderer->TextWidth("Level 12", 40, true));
    late.LoadSprites(dir.string());
    EXPECT_EQ(waits, 0) << "loading the art does not wait for the renderer";
    EXPECT_EQ(late.atlas().spriteCount(), 0);
    late.Draw({}, camera);  // drawing does
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(late.atlas().spriteCount(), 1);

    renderer->LoadSprites(dir.string());
    DrawItem dot;
    dot.kind = DrawKind::Sprite;
    dot.sprite = "dot";
    dot.size = {2, 2};
    const std::vector<DrawItem> frame = {RectItem({0, -3, 0}, {4, 1}, blue, false), dot, OutlinedText("12")};
    camera.background = {0, 1, 0, 1};
    late.Draw(frame, camera);
    renderer->Draw(frame, camera);
    SDL_RenderFlush(lateSdl);
    SDL_RenderFlush(sdl);
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(Near(Pixel(180, 320), red));  // the sprite is drawn
    EXPECT_EQ(std::memcmp(lateSurface->pixels, surface->pixels, static_cast<std::size_t>(surface->pitch) * 640), 0);
  }
  {
    // Attached before the first frame (the renderer was ready first): the art is loaded then.
    SdlRenderer late(nullptr);
    late.awaitRenderer = [] { FAIL() << "nothing to wait for"; };
    late.LoadSprites(dir.string());
    late.AttachRenderer(lateSdl);
    EXPECT_EQ(late.atlas().spriteCount(), 1);
    EXPECT_TRUE(late.HasSprite("dot"));
    EXPECT_FALSE(late.HasSprite("nothing"));
  }
  std::filesystem::remove_all(dir);
  SDL_DestroyRenderer(lateSdl);
  SDL_FreeSurface(lateSurface);
}

TEST_F(SurfaceTest, TextIsMeasuredAndDrawnFromItsAnchor) {
  Open(720, 1280);
  const float wide = renderer->TextWidth("WWWW", 40, false), narrow = renderer->TextWidth("iiii", 40, false);
  EXPECT_GT(wide, narrow * 2);
  EXPECT_NEAR(renderer->TextWidth("WWWW", 80, false), wide * 2, wide * 0.02);
  EXPECT_GE(renderer->TextWidth("WWWW", 40, true), wide);
  EXPECT_NEAR(renderer->TextWidth("ab\nWWWW", 40, false), wide, 0.5);
  EXPECT_EQ(renderer->TextWidth("", 40, false), 0);

  camera.background = {0, 0, 0, 1};
  DrawItem t = OutlinedText("HHHH");
  auto litColumns = [&](int from, int to) {
    int lit = 0;
    for (int x = from; x < to; ++x)
      for (int y = 600; y < 680; ++y) {
        const SDL_Color p = Pixel(x, y);
        if (p.r > 128) { ++lit; break; }
      }
    return lit;
  };
  renderer->Draw({t}, camera);
  EXPECT_GT(litColumns(362, 500), 40);  // text right of the anchor
  EXPECT_EQ(litColumns(200, 352), 0);   // nothing left of it
  t.align = static_cast<int>(TextAlign::Right);
  renderer->Draw({t}, camera);
  EXPECT_GT(litColumns(220, 358), 40);
  EXPECT_EQ(litColumns(368, 520), 0);
  EXPECT_EQ(renderer->cachedTextCount(), 2);  // one texture pair per text and layout
}

TEST_F(SurfaceTest, FontsUnusedForAWhileAreClosedAndTheirTextsLookTheSameWhenReopened) {
  Open(720, 1280);
  camera.background = {0, 0, 0, 1};
  DrawItem t = OutlinedText("Level 12");
  auto picture = [&] {
    std::vector<std::uint32_t> px;
    for (int y = 600; y < 680; ++y)
      for (int x = 360; x < 640; ++x) {
        const SDL_Color p = Pixel(x, y);
        px.push_back(static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.b);
      }
    return px;
  };
  renderer->Draw({t}, camera);
  const auto first = picture();
  EXPECT_EQ(renderer->openFontCount(), 2);  // the fill's and the outline's
  DrawItem still = t;
  still.kind = DrawKind::Rect;
  still.text.clear();
  for (int i = 0; i < 400; ++i) renderer->Draw({still}, camera);
  EXPECT_EQ(renderer->openFontCount(), 0);
  // The text kept its texture; a new text opens the fonts again and looks the same (the trailing
  // space draws nothing).
  renderer->Draw({t}, camera);
  EXPECT_EQ(picture(), first);
  EXPECT_EQ(renderer->openFontCount(), 0);
  t.text = "Level 12 ";
  renderer->Draw({t}, camera);
  EXPECT_EQ(renderer->openFontCount(), 2);
  EXPECT_EQ(picture(), first);
}

// --- Drawing only what changed ---

// Two renderers see the same frames: one draws only what changed, the other every frame in full.
// After each frame their pictures must be the same, pixel for pixel. The first keeps its picture
// in a texture, or (the parameter) in its output, after the trial that shows the output keeps it.
class ChangesOnlyTest : public ::testing::TestWithParam<bool> {
 protected:
  struct Output {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
  };
  void SetUp() override {
    art = std::filesystem::temp_directory_path() / ("burstwood_changes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(art);
    std::ofstream(art / "dot.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                                      R"(<circle cx="32" cy="32" r="28" fill="#ff8800"/></svg>)";
    std::ofstream(art / "half.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                                       R"(<rect x="0" y="0" width="32" height="64" fill="#2266ff"/></svg>)";
    for (Output* o : {&changes, &full}) {
      o->surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 1280, 32, SDL_PIXELFORMAT_RGBA32);  // bars of 40 px
      ASSERT_NE(o->surface, nullptr);
      o->sdl = SDL_CreateSoftwareRenderer(o->surface);
      ASSERT_NE(o->sdl, nullptr);
      o->renderer = std::make_unique<SdlRenderer>(o->sdl);
      o->renderer->outputFormat = o->surface->format->format;
      o->renderer->LoadSprites(art.string());
    }
    full.renderer->drawChangesOnly = false;
    camera.background = {0.2f, 0.5f, 0.3f, 1};
    // A surface keeps what was drawn on it, unless it is cleared after each present as a flipping
    // swap chain may leave it: the trial's frames, drawn in full, find out which.
    for (int i = 0; i < 3; ++i) {
      changes.renderer->Draw(Scene(), camera);
      SDL_RenderFlush(changes.sdl);
      ASSERT_TRUE(changes.renderer->lastFrameWasFull());
      if (!GetParam()) SDL_FillRect(changes.surface, nullptr, 0);
      changes.renderer->Presented();
    }
    ASSERT_EQ(changes.renderer->keepsPictureInBackBuffer(), GetParam());
    // The texture of the output's size is only made where the output cannot keep the picture.
    changes.renderer->Draw(Scene(), camera);
    ASSERT_EQ(changes.renderer->hasKeptTexture(), !GetParam());
  }
  void TearDown() override {
    for (Output* o : {&changes, &full}) {
      o->renderer.reset();
      if (o->sdl) SDL_DestroyRenderer(o->sdl);
      if (o->surface) SDL_FreeSurface(o->surface);
    }
    std::filesystem::remove_all(art);
  }
  void DrawBoth(const std::vector<DrawItem>& items) {
    changes.renderer->Draw(items, camera);
    full.renderer->Draw(items, camera);
    SDL_RenderFlush(changes.sdl);
    SDL_RenderFlush(full.sdl);
  }
  // Pixels that differ between the two pictures.
  int Differences() const {
    int n = 0;
    for (int y = 0; y < changes.surface->h; ++y) {
      const auto* a = static_cast<const Uint8*>(changes.surface->pixels) + y * changes.surface->pitch;
      const auto* b = static_cast<const Uint8*>(full.surface->pixels) + y * full.surface->pitch;
      for (int x = 0; x < changes.surface->w * 4; x += 4)
        if (std::memcmp(a + x, b + x, 3) != 0) ++n;
    }
    return n;
  }
  static DrawItem Sprite(const char* name, Vec3 at, Vec2 size, float rotation = 0) {
    DrawItem d;
    d.sprite = name;
    d.position = at;
    d.size = size;
    d.rotation = rotation;
    return d;
  }
  // A small scene of every kind of item: world sprites, a panel, a text with an outline, a line.
  std::vector<DrawItem> Scene() const {
    std::vector<DrawItem> items;
    for (int i = 0; i < 6; ++i) items.push_back(Sprite(i % 2 ? "dot" : "half", {i - 2.5f, 1, 0}, {1, 1}, i * 15.0f));
    DrawItem panel;
    panel.kind = DrawKind::Rect;
    panel.screenSpace = true;
    panel.position = {0, -300, 0};
    panel.size = {400, 120};
    panel.cornerRadius = 30;
    panel.color = {1, 1, 1, 0.8f};
    items.push_back(panel);
    DrawItem text;
    text.kind = DrawKind::Text;
    text.screenSpace = true;
    text.position = {0, -300, 0};
    text.size = {48, 48};
    text.text = "Score 120";
    text.outline = {0, 0, 0, 1};
    items.push_back(text);
    DrawItem line;
    line.kind = DrawKind::Line;
    line.points = {{-3, -2, 0}, {0, -1, 0}, {3, -2, 0}};
    line.size = {0.1f, 0.1f};
    line.color = {1, 1, 0, 1};
    items.push_back(line);
    return items;
  }

  std::filesystem::path art;
  Output changes, full;
  Camera camera;
};

TEST_P(ChangesOnlyTest, EachKindOfChangeGivesTheSamePictureAsAFullFrame) {
  struct Step {
    const char* what;
    std::function<void(std::vector<DrawItem>&, Camera&)> change;
    bool drawsInFull;  // what the renderer that draws changes only is expected to do
  };
  const Step steps[] = {
      {"a sprite moves a little", [](auto& items, auto&) { items[1].position.x += 0.13f; }, false},
      {"a sprite turns", [](auto& items, auto&) { items[2].rotation += 33; }, false},
      {"a sprite fades", [](auto& items, auto&) { items[3].color.a = 0.4f; }, false},
      {"a sprite fills part way", [](auto& items, auto&) {
         items[4].fillMethod = static_cast<int>(FillMethod::Radial360);
         items[4].fillAmount = 0.6f;
       }, false},
      {"the text changes", [](auto& items, auto&) { items[7].text = "Score 1250"; }, false},
      {"the line bends", [](auto& items, auto&) { items[8].points[1].y = 0.5f; }, false},
      {"two overlapping sprites change places in the order",
       [](auto& items, auto&) {
         items[0].position = items[5].position;
         std::swap(items[0], items[5]);
       }, false},
      {"a sprite hangs over the bar", [](auto& items, auto&) { items[0].position = {-3.8f, 3, 0}; }, false},
      {"a sprite goes out of sight", [](auto& items, auto&) { items[0].position = {40, 40, 0}; }, false},
      {"a sprite comes back from far away", [](auto& items, auto&) { items[0].position = {0, 2, 0}; }, false},
      {"an item is added", [](auto& items, auto&) { items.push_back(Sprite("dot", {1, 3, 0}, {2, 2})); }, true},
      {"the camera moves", [](auto&, auto& cam) { cam.position.y += 0.25f; }, true},
      {"the background changes", [](auto&, auto& cam) { cam.background = {0.9f, 0.9f, 0.7f, 1}; }, true},
  };
  std::vector<DrawItem> items = Scene();
  DrawBoth(items);
  ASSERT_EQ(Differences(), 0);
  for (const Step& step : steps) {
    step.change(items, camera);
    DrawBoth(items);
    EXPECT_TRUE(changes.renderer->frameChanged()) << step.what;
    EXPECT_EQ(changes.renderer->lastFrameWasFull(), step.drawsInFull) << step.what;
    if (!step.drawsInFull) {
      EXPECT_FALSE(changes.renderer->redrawnRegions().empty()) << step.what;
    }
    EXPECT_EQ(Differences(), 0) << step.what;
  }
}

TEST_P(ChangesOnlyTest, AFrameLikeTheLastDrawsNothingAndASmallChangeRedrawsLittle) {
  std::vector<DrawItem> items = Scene();
  DrawBoth(items);
  DrawBoth(items);
  EXPECT_FALSE(changes.renderer->frameChanged());
  EXPECT_TRUE(full.renderer->frameChanged());
  items[1].rotation += 5;
  DrawBoth(items);
  long long area = 0;
  for (const SDL_Rect& r : changes.renderer->redrawnRegions()) area += static_cast<long long>(r.w) * r.h;
  EXPECT_GT(area, 0);
  EXPECT_LT(area, 800 * 1280 / 20);  // a one-unit sprite, not the screen
  EXPECT_EQ(Differences(), 0);
}

INSTANTIATE_TEST_SUITE_P(KeptIn, ChangesOnlyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BackBuffer" : "Texture"; });

TEST(KeptPicture, AnOutputThatLosesItsPictureOnPresentingKeepsTheTexture) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 360, 640, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr);
  {
    SdlRenderer renderer(sdl);
    renderer.outputFormat = surface->format->format;
    Camera camera;
    DrawItem panel;
    panel.kind = DrawKind::Rect;
    panel.size = {2, 2};
    for (int i = 0; i < 3; ++i) {
      renderer.Draw({panel}, camera);
      SDL_RenderFlush(sdl);
      SDL_FillRect(surface, nullptr, 0);  // the output forgets, as a flipping swap chain may
      renderer.Presented();
    }
    EXPECT_FALSE(renderer.keepsPictureInBackBuffer());
    // Drawing goes on through the texture: an unchanged frame still shows the whole picture.
    renderer.Draw({panel}, camera);
    SDL_RenderFlush(sdl);
    EXPECT_TRUE(renderer.frameChanged());
    const auto* centre = static_cast<const Uint8*>(surface->pixels) + 320 * surface->pitch + 180 * 4;
    EXPECT_GT(centre[0] + centre[1] + centre[2], 600);  // the white panel, not the cleared black
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}


TEST_F(SurfaceTest, AFullScreenLayerCoversTheWholeScreenInAnyWindow) {
  struct Case {
    int w, h;
  };
  // Landscape windows put the screen's edges between pixels; portrait ones fit it exactly.
  for (const Case c : {Case{1280, 720}, Case{1283, 720}, Case{1000, 601}, Case{720, 1280}, Case{541, 960}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TearDown();
    Open(c.w, c.h);
    camera.background = blue;
    renderer->barColor = {0, 0, 0, 1};
    renderer->Draw({RectItem({0, 0, 0}, {kLogicalWidth, kLogicalHeight}, red, true)}, camera);
    int blueColumns = 0, redColumns = 0;
    for (int x = 0; x < c.w; ++x) {
      blueColumns += Near(Pixel(x, c.h / 2), blue);
      redColumns += Near(Pixel(x, c.h / 2), red);
    }
    EXPECT_EQ(blueColumns, 0) << "the screen shows past its full-screen layer";
    const Letterbox lb = Letterbox::Fit(c.w, c.h);
    EXPECT_NEAR(redColumns, lb.width(), 1.0);
    int blueRows = 0;
    for (int y = 0; y < c.h; ++y) blueRows += Near(Pixel(c.w / 2, y), blue);
    EXPECT_EQ(blueRows, 0);
  }
}

TEST_F(SurfaceTest, ATextWiderThanItsLimitIsDrawnWithinIt) {
  Open(720, 1280);
  camera.background = {0, 0, 0, 1};
  DrawItem t;
  t.kind = DrawKind::Text;
  t.screenSpace = true;
  t.text = "WWWWWWWWWWWW";
  t.size = {60, 60};
  t.color = {1, 1, 1, 1};
  t.align = static_cast<int>(TextAlign::Center);
  auto litSpan = [&] {
    int first = -1, last = -1;
    for (int x = 0; x < 720; ++x)
      for (int y = 600; y < 680; ++y)
        if (Pixel(x, y).r > 128) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return first < 0 ? 0 : last - first + 1;
  };
  renderer->Draw({t}, camera);
  const int free = litSpan();
  ASSERT_GT(free, 400);
  for (const float limit : {300.f, 120.f}) {
    SCOPED_TRACE(limit);
    t.maxWidth = limit;
    renderer->Draw({t}, camera);
    EXPECT_LE(litSpan(), limit);
    EXPECT_GT(litSpan(), limit * 0.8f) << "shrunk to its limit, not further";
  }
  t.maxWidth = 2000;  // a limit it does not reach changes nothing
  renderer->Draw({t}, camera);
  EXPECT_EQ(litSpan(), free);
}

// --- Audio without a device ---

TEST(SdlAudioTest, SilentWithoutADeviceButRecordsAndWarnsOncePerMissingClip) {
  SdlAudio audio(false);
  audio.LoadFolder((kAssets / "sounds").string());
  EXPECT_TRUE(audio.HasClip("S_CLICK"));
  EXPECT_TRUE(audio.HasClip("M_MAP"));
  EXPECT_FALSE(audio.HasClip("S_CLICK.ogg"));
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel l, const std::string& s) { if (l >= LogLevel::Warning) warnings.push_back(s); });
  audio.PlaySound("S_CLICK");
  audio.PlaySound("S_NOT_A_CLIP");
  audio.PlaySound("S_NOT_A_CLIP", 0.5f);
  audio.PlayMusic("M_GAME_1", true, 0.3f);
  SetLogSink({});
  EXPECT_EQ(audio.soundsPlayed, (std::vector<std::string>{"S_CLICK", "S_NOT_A_CLIP", "S_NOT_A_CLIP"}));
  EXPECT_EQ(audio.currentMusic, "M_GAME_1");
  EXPECT_FLOAT_EQ(audio.musicVolume, 0.3f);
  EXPECT_EQ(warnings.size(), 1u);
  audio.StopMusic();
  EXPECT_EQ(audio.currentMusic, "");
}

TEST(SdlAudioTest, WithoutTheMixerLibraryItPlaysSilentlyAndSaysWhy) {
  const MixerLibrary missing("libburstwood-no-such-mixer.so.0");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("libburstwood-no-such-mixer.so.0"), std::string::npos) << missing.error();
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel l, const std::string& s) { if (l >= LogLevel::Warning) warnings.push_back(s); });
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    SdlAudio audio(true, &missing);
    EXPECT_FALSE(audio.hasDevice());
    SDL_setenv("SDL_AUDIODRIVER", "", 1);
    audio.LoadFolder((kAssets / "sounds").string());
    audio.PlayMusic("M_MAP", true, 0.5f);
    audio.PlaySound("S_CLICK");
    audio.SetPaused(true);
    audio.SetPaused(false);
    audio.StopAllSounds();
    EXPECT_EQ(audio.currentMusic, "M_MAP");
    EXPECT_EQ(audio.soundsPlayed, std::vector<std::string>{"S_CLICK"});
    EXPECT_EQ(audio.decodedCount(), 0);
  }
  SetLogSink({});
  const bool said = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
    return w.find("libburstwood-no-such-mixer.so.0") != std::string::npos && w.find("silently") != std::string::npos;
  });
  EXPECT_TRUE(said) << "warnings: " << ::testing::PrintToString(warnings);
}

// Opened at run time: a misspelt name would only show as silence in the game.
TEST(SdlAudioTest, TheProcessMixerLibraryHasEveryFunction) {
  const MixerLibrary& mixer = MixerLibrary::Process();
  EXPECT_TRUE(mixer.ok()) << mixer.error();
}

// The window opens its audio once its renderer is made: what is asked before plays from then on.
TEST(SdlAudioTest, OpenedLaterItStaysSilentUntilThenAndStartsTheMusicAskedForMeanwhile) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio{SdlAudio::OpenLater{}};
  audio.LoadFolder((kAssets / "sounds").string());
  audio.PlayMusic("M_MAP", true, 0.5f);
  audio.PlaySound("S_CLICK");
  EXPECT_FALSE(audio.hasDevice()) << "nothing is opened before it is asked to";
  EXPECT_EQ(audio.decodedCount(), 0);
  audio.StartOpening();
  const bool device = audio.hasDevice();
  SDL_setenv("SDL_AUDIODRIVER", "", 1);
  if (!device) GTEST_SKIP() << "no audio driver at all";
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  audio.StartOpening();  // once is enough
  audio.PlaySound("S_CLICK");
  EXPECT_EQ(audio.decodedCount(), 1);
  EXPECT_EQ(audio.soundsPlayed, (std::vector<std::string>{"S_CLICK", "S_CLICK"}));
  audio.StopMusic();
}

TEST(SdlAudioTest, EffectsOverlapOnADeviceAddingChannelsWhenAllAreBusy) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio(true);
  const bool device = audio.hasDevice();  // the device opens in the background: wait for it
  SDL_setenv("SDL_AUDIODRIVER", "", 1);
  if (!device) GTEST_SKIP() << "no audio driver at all";
  // Music asked for before the clips are known starts when they are, without a warning.
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel l, const std::string& s) { if (l >= LogLevel::Warning) warnings.push_back(s); });
  audio.PlayMusic("M_GAME_3", true, 0.3f);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  audio.LoadFolder((kAssets / "sounds").string());
  SetLogSink({});
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  // A long clip, so none ends while the test runs.
  for (int i = 0; i < 60; ++i) audio.PlaySound("M_GAME_2", 0.5f);
  EXPECT_EQ(Mix_Playing(-1), 60);  // none cut another off
  audio.PlayMusic("M_MAP", true, 0.3f);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), static_cast<int>(0.3f * MIX_MAX_VOLUME + 0.5f));
  audio.SetMusicVolume(0);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  audio.SetPaused(true);
  EXPECT_EQ(Mix_Paused(-1), Mix_Playing(-1));
  audio.SetPaused(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  audio.StopAllSounds();
  audio.StopMusic();
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(audio.soundsPlayed.size(), 60u);
}

TEST(SdlAudioTest, DecodedEffectsStayWithinTheBudgetButNeverOneThatIsSounding) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio(true);
  const bool device = audio.hasDevice();
  SDL_setenv("SDL_AUDIODRIVER", "", 1);
  if (!device) GTEST_SKIP() << "no audio driver at all";
  audio.LoadFolder((kAssets / "sounds").string());
  audio.SetDecodedBudget(1);  // room for none: only what sounds stays
  audio.PlaySound("S_CLICK");
  EXPECT_EQ(audio.decodedCount(), 1);  // the one just decoded is playing
  // Effects that still sound are kept, over the budget.
  audio.PlaySound("S_WIN");
  audio.PlaySound("S_BIG_BOMB");
  EXPECT_EQ(audio.decodedCount(), 3);
  const std::size_t three = audio.decodedBytes();
  // Once they are silent, the next decode drops them all.
  audio.StopAllSounds();
  audio.PlaySound("S_BALLOON_BREAK");
  EXPECT_EQ(audio.decodedCount(), 1);
  EXPECT_LT(audio.decodedBytes(), three);
  // A dropped effect is decoded again and plays.
  audio.StopAllSounds();
  audio.PlaySound("S_WIN");
  EXPECT_EQ(audio.decodedCount(), 1);
  EXPECT_EQ(Mix_Playing(-1), 1);
  // With room, the least recently played goes first, and only as many as needed.
  audio.SetDecodedBudget(SdlAudio::kDecodedBudget);
  audio.StopAllSounds();
  audio.PlaySound("S_CLICK");
  const std::size_t winAndClick = audio.decodedBytes();
  ASSERT_TRUE(audio.IsDecoded("S_WIN"));
  audio.SetDecodedBudget(winAndClick);
  audio.StopAllSounds();
  audio.PlaySound("S_WIN");  // S_WIN is now the more recent of the two
  audio.StopAllSounds();
  audio.PlaySound("S_CLICK");
  audio.StopAllSounds();
  audio.PlaySound("S_BALLOON_BREAK");
  EXPECT_TRUE(audio.IsDecoded("S_BALLOON_BREAK"));
  EXPECT_FALSE(audio.IsDecoded("S_WIN"));  // played before S_CLICK, and dropping it made room
  EXPECT_TRUE(audio.IsDecoded("S_CLICK"));
  EXPECT_LE(audio.decodedBytes(), winAndClick);
  audio.StopAllSounds();
}

// --- The window back end on SDL's dummy video driver ---

TEST(SdlPlatformTest, AWindowOnTheDummyDriverTurnsItsEventsIntoInput) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto platform = MakeSdlPlatform("Burstwood test", 360, 640);
  if (platform) static_cast<SdlAudio&>(platform->audio()).hasDevice();  // it reads the driver in the background
  SDL_setenv("SDL_VIDEODRIVER", "", 1);
  SDL_setenv("SDL_AUDIODRIVER", "", 1);
  ASSERT_NE(platform, nullptr);
  EXPECT_FALSE(platform->headless());
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  ASSERT_GT(w, 0);

  Input input;
  SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, w / 2, h / 4);
  down.button.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&down);
  EXPECT_TRUE(platform->PollEvents(input));
  input.BeginFrame();
  ASSERT_TRUE(input.GetMouseButtonDown());
  EXPECT_NEAR(input.mousePosition().x, 360, 2);
  EXPECT_NEAR(input.mousePosition().y, 960, 2);
  input.EndFrame();

  Camera camera;
  platform->renderer().Draw({}, camera);
  platform->Present();
  const double t0 = platform->RealSeconds();
  SDL_Delay(2);
  EXPECT_GT(platform->RealSeconds(), t0);
  EXPECT_FALSE(platform->OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(platform->OpenURL("https://example.com/a b"));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(platform->PollEvents(input));
}

}  // namespace
}  // namespace eng::sdl
