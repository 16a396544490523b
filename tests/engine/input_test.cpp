// Input frames, user-interface hits and button clicks, ray hits, the camera and the draw list.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Draw.h"
#include "engine/Input.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine_probe.h"

namespace eng {
namespace {

// Events are queued from outside a frame, BeginFrame turns them into that frame's flags and
// EndFrame retires the one-frame ones. Held state and position carry over from frame to frame,
// while the down and up flags do not.
TEST(InputFrame, PressHeldAndReleaseAreSeenInTheirFramesOnly) {
  Input in;
  in.PointerDown({10, 20});
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonDown());
  EXPECT_TRUE(in.GetMouseButton());
  EXPECT_FALSE(in.GetMouseButtonUp());
  EXPECT_EQ(in.mousePosition(), Vec2(10, 20));
  in.EndFrame();
  in.PointerMove({30, 40});
  in.BeginFrame();
  EXPECT_FALSE(in.GetMouseButtonDown());
  EXPECT_TRUE(in.GetMouseButton());
  EXPECT_EQ(in.mousePosition(), Vec2(30, 40));
  in.EndFrame();
  in.PointerUp({31, 41});
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonUp());
  EXPECT_FALSE(in.GetMouseButton());
  in.EndFrame();
  in.BeginFrame();
  EXPECT_FALSE(in.GetMouseButtonUp());
  // A tap faster than a frame: both flags in one frame, and nothing held after it.
  in.PointerDown({1, 1});
  // These two events arrive while the previous frame is still open, before its EndFrame. They must
  // wait for the next BeginFrame, so EndFrame may not throw away what was queued during the frame.
  in.PointerUp({1, 1});
  in.EndFrame();
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonDown());
  EXPECT_TRUE(in.GetMouseButtonUp());
  EXPECT_FALSE(in.GetMouseButton());
  // The event list keeps both halves of the tap, although the held state at the end of the frame
  // shows no trace of the press.
  EXPECT_EQ(in.pointerEvents().size(), 2u);
}

// A key counts as down only on the change from up to held. The second KeyDown comes with no KeyUp
// between, so it must leave GetKeyDown false while GetKey stays true. Typed text is dropped with
// its frame, otherwise "ab" would be entered again in the next one.
TEST(InputFrame, KeysAreDownOnceWhileHeldAndTypedTextLastsOneFrame) {
  Input in;
  in.KeyDown(Key::Escape);
  in.TextInput("ab");
  in.BeginFrame();
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));
  EXPECT_TRUE(in.GetKey(Key::Escape));
  EXPECT_FALSE(in.GetKeyDown(Key::Enter));
  EXPECT_EQ(in.typedText(), "ab");
  in.EndFrame();
  in.KeyDown(Key::Escape);  // auto-repeat
  in.BeginFrame();
  EXPECT_FALSE(in.GetKeyDown(Key::Escape));
  EXPECT_TRUE(in.GetKey(Key::Escape));
  EXPECT_EQ(in.typedText(), "");
  in.EndFrame();
  in.KeyUp(Key::Escape);
  in.BeginFrame();
  EXPECT_FALSE(in.GetKey(Key::Escape));
}

// A screen with a canvas holding buttons; screen points are logical pixels from the lower left.
class UiTest : public ::testing::Test {
 protected:
  World world;
  GameObject* canvas = nullptr;
  std::vector<std::string> clicks;
  bool overUI = false;
  // Goes true on the first press the reader sees and stays so until a test resets it. It shows
  // that overUI was really sampled and is not just its initial false.
  bool pressed = false;

  void SetUp() override {
    canvas = world.Create("canvas");
    canvas->AddComponent<Canvas>();
    // Reads the input during Update, as the game does.
    auto* reader = world.Create("reader")->AddComponent<test::Probe>();
    // The press flag lasts for one frame, so its answer has to be caught inside Update and kept
    // for the test to check after Step returns. overUI is rewritten on each press and therefore
    // holds the answer for the latest one.
    reader->onUpdate = [this] {
      if (world.input().GetMouseButtonDown()) {
        pressed = true;
        overUI = world.input().IsPointerOverUI();
      }
    };
  }
  // The position is an offset from the parent's centre, and size is the full extent: {200, 100} at
  // {0, 0} reaches 100 pixels to each side and 50 up and down. The Image supplies the area that
  // can be hit, the Button only reacts to it. The listener copies the name because it outlives
  // this call.
  Button* MakeButton(const std::string& name, Vec2 centreFromScreenCentre, Vec2 size, GameObject* parent = nullptr) {
    GameObject* go = world.Create(name, parent ? parent : canvas);
    go->localPosition = centreFromScreenCentre;
    auto* img = go->AddComponent<Image>();
    img->size = size;
    auto* b = go->AddComponent<Button>();
    b->onClick.Add([this, name] { clicks.push_back(name); });
    return b;
  }
  // Press and release fall in two separate frames, so the button has to remember the press across
  // a Step. A click, if there is one, comes in the second Step.
  void Tap(Vec2 down, Vec2 up) {
    world.input().PointerDown(down);
    world.Step();
    world.input().PointerUp(up);
    world.Step();
  }
  // Turns an offset from the screen's centre into the lower-left pixels the input uses, so that
  // tests can give pointer positions in the same terms as MakeButton's placement under the canvas.
  static Vec2 Screen(float x, float y) { return {kLogicalWidth / 2 + x, kLogicalHeight / 2 + y}; }
};

TEST_F(UiTest, AClickFiresOnReleaseOverTheButtonThatWasPressed) {
  MakeButton("play", {0, 0}, {200, 100});
  MakeButton("quit", {0, -300}, {200, 100});
  world.input().PointerDown(Screen(10, 10));
  world.Step();
  EXPECT_TRUE(clicks.empty());  // not on press
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(overUI);
  // The release point differs from the press at (10, 10) but is still inside play's 200 by 100
  // area. What has to match is the button, not the point.
  world.input().PointerUp(Screen(-50, 20));
  world.Step();
  EXPECT_EQ(clicks, (std::vector<std::string>{"play"}));
}

TEST_F(UiTest, NoClickWhenReleasedElsewhereOrTheButtonWentAway) {
  Button* play = MakeButton("play", {0, 0}, {200, 100});
  MakeButton("quit", {0, -300}, {200, 100});
  // Neither button may fire here: play did not get the release and quit did not get the press.
  Tap(Screen(0, 0), Screen(0, -300));  // pressed on play, released on quit
  Tap(Screen(0, 0), Screen(300, 500));  // released outside everything
  world.input().PointerDown(Screen(0, 0));
  world.Step();
  // The button disappears between press and release, so the release at the same point finds
  // nothing to click. It is shown again below, so that the last tap tests interactable alone.
  play->gameObject->SetActive(false);
  world.input().PointerUp(Screen(0, 0));
  world.Step();
  play->gameObject->SetActive(true);
  play->interactable = false;
  Tap(Screen(0, 0), Screen(0, 0));
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(overUI);  // a non-interactable button's image still covers the board
}

// The pool hands back the same object, so a press remembered by pointer alone would match the new
// life of the button. Despawning has to end the pending press.
TEST_F(UiTest, APressDoesNotCarryOverToTheNextLifeOfAPooledButton) {
  ASSERT_TRUE(world.templates().Add("PooledButton", nlohmann::json::parse(R"({
    "name": "PooledButton",
    "components": [{"type": "Image", "size": [200, 100]}, {"type": "Button"}]})")));
  GameObject* go = world.pool().Spawn("PooledButton", {0, 0, 0}, canvas);
  ASSERT_NE(go, nullptr);
  // Puts the button's centre at Screen(0, 0), where the taps go. This is repeated after the second
  // Spawn.
  go->localPosition = {0, 0, 0};
  go->GetComponent<Button>()->onClick.Add([this] { clicks.push_back("pooled"); });
  world.input().PointerDown(Screen(0, 0));
  world.Step();
  world.pool().Despawn(go);
  // Getting the very same pointer back is a precondition of the test: with a fresh copy, the
  // missing click would prove nothing.
  ASSERT_EQ(world.pool().Spawn("PooledButton", {0, 0, 0}, canvas), go);
  go->localPosition = {0, 0, 0};
  world.input().PointerUp(Screen(0, 0));
  world.Step();
  EXPECT_TRUE(clicks.empty()) << "the press belonged to the copy's last life";
  // A complete tap in the new life does click, and exactly once. The listener was added a single
  // time, before the Despawn, so it stays with the copy through the pool.
  Tap(Screen(0, 0), Screen(0, 0));
  EXPECT_EQ(clicks, (std::vector<std::string>{"pooled"}));
}

TEST_F(UiTest, PointerOverUIIsTrueOnRaycastImagesOnlyAndFalseOverTheWorld) {
  GameObject* panel = world.Create("panel", canvas);
  auto* img = panel->AddComponent<Image>();
  img->size = {400, 400};
  GameObject* deco = world.Create("deco", canvas);
  deco->localPosition = {0, 500};
  auto* decoImg = deco->AddComponent<Image>();
  decoImg->size = {100, 100};
  // Still an Image under the canvas, but hits pass through it: a press at its centre (0, 500)
  // counts as a press on the world.
  decoImg->raycastTarget = false;

  struct Case {
    Vec2 point;
    bool over;
  };
  // The panel reaches 200 pixels from the centre each way, so 199 is inside and 201 is outside.
  const std::vector<Case> cases = {
      {Screen(0, 0), true}, {Screen(199, -199), true}, {Screen(201, 0), false}, {Screen(0, 500), false},
  };
  for (const auto& c : cases) {
    // Both flags are cleared for each case, otherwise an answer from the previous point could pass
    // for this one.
    pressed = overUI = false;
    Tap(c.point, c.point);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(overUI, c.over) << c.point.x << "," << c.point.y;
  }
  EXPECT_EQ(world.UIHit(Screen(0, 0)), panel);
  EXPECT_EQ(world.UIHit(Screen(0, 500)), nullptr);
}

TEST_F(UiTest, TheTopMostElementTakesTheClickAndChildrenOfAButtonClickIt) {
  MakeButton("under", {0, 0}, {300, 300});
  Button* over = MakeButton("over", {0, 0}, {100, 100});  // later in the tree: drawn on top
  Tap(Screen(0, 0), Screen(0, 0));
  // 120 is beyond over's half width of 50 but within under's 150, so the lower button gets this
  // click.
  Tap(Screen(120, 0), Screen(120, 0));
  // A popup canvas of a higher order covers both.
  GameObject* popup = world.Create("popup");
  popup->AddComponent<Canvas>()->sortingOrder = 10;
  Button* ok = MakeButton("ok", {0, 0}, {50, 50}, popup);
  // The label covers the centre of ok and is the topmost thing hit there, yet it has no Button.
  // The click has to climb from the hit object to the Button above it in the tree.
  world.Create("label", ok->gameObject)->AddComponent<Image>()->size = {40, 40};
  Tap(Screen(0, 0), Screen(0, 0));
  EXPECT_EQ(clicks, (std::vector<std::string>{"over", "under", "ok"}));
  (void)over;
}

// The parent's scale applies to the child's offset as well as its size. The centre is 100 + 2 * 10
// = 120 right and 2 * 20 = 40 up from the screen's centre, and 50 by 30 becomes 100 by 60. The
// rectangle's x and y are its lower-left corner, hence the added halves.
TEST_F(UiTest, ScreenRectFollowsScaleAndParents) {
  GameObject* group = world.Create("group", canvas);
  group->localPosition = {100, 0};
  group->localScale = {2, 2, 1};
  Button* b = MakeButton("b", {10, 20}, {50, 30}, group);
  const Rect r = world.ScreenRect(b->gameObject);
  EXPECT_FLOAT_EQ(r.w, 100);
  EXPECT_FLOAT_EQ(r.h, 60);
  EXPECT_FLOAT_EQ(r.x + r.w / 2, kLogicalWidth / 2 + 120);
  EXPECT_FLOAT_EQ(r.y + r.h / 2, kLogicalHeight / 2 + 40);
}

TEST(Camera, ScreenAndWorldPointsMapBothWays) {
  Camera cam;
  cam.position = {4, 4};
  const Vec2 centre = cam.ScreenToWorld({kLogicalWidth / 2, kLogicalHeight / 2});
  EXPECT_FLOAT_EQ(centre.x, 4);
  EXPECT_FLOAT_EQ(centre.y, 4);
  const Vec2 top = cam.ScreenToWorld({kLogicalWidth / 2, kLogicalHeight});
  // orthographicSize is half the visible height in world units, so the top edge lies that far
  // above the camera.
  EXPECT_FLOAT_EQ(top.y, 4 + cam.orthographicSize);
  const Vec2 back = cam.WorldToScreen(cam.ScreenToWorld({100, 900}));
  EXPECT_NEAR(back.x, 100, 1e-3f);
  EXPECT_NEAR(back.y, 900, 1e-3f);
}

TEST(RayHits, TheTopMostColliderUnderThePointWinsAndMasksFilter) {
  World world;
  auto cell = [&](const std::string& name, Vec3 at, int layer, const char* sortLayer, int order) {
    GameObject* go = world.Create(name);
    go->localPosition = at;
    go->layer = layer;
    go->AddComponent<BoxCollider>();
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sortingLayerName = sortLayer;
    sr->sortingOrder = order;
    return go;
  };
  GameObject* a = cell("a", {0, 0, 0}, 0, "Cell", 0);
  GameObject* b = cell("b", {0.4f, 0, 0}, 0, "Block", 0);
  GameObject* c = cell("c", {3, 0, 0}, 5, "Cell", 0);
  GameObject* d = cell("d", {3.2f, 0, 0}, 0, "Cell", 0);  // same layer and order as c, made later
  EXPECT_EQ(world.Raycast({-0.3f, 0}), a);
  EXPECT_EQ(world.Raycast({0.2f, 0}), b);  // Block draws over Cell
  // c and d overlap here with equal layer and order, so creation order decides and the later one
  // wins.
  EXPECT_EQ(world.Raycast({3.1f, 0}), d);
  // The mask has one bit per object layer number. Only layer 5 is let through, so d is skipped
  // although it lies on top, and c behind it is found. The sorting layer names play no part in
  // this.
  EXPECT_EQ(world.Raycast({3.1f, 0}, 1u << 5), c);
  EXPECT_EQ(world.Raycast({10, 10}), nullptr);
  b->SetActive(false);
  EXPECT_EQ(world.Raycast({0.2f, 0}), a);
  // With b inactive and a's collider disabled nothing is left at this point. The sprite of a is
  // still enabled, so it is the collider that makes an object hittable.
  a->GetComponent<BoxCollider>()->enabled = false;
  EXPECT_EQ(world.Raycast({0.2f, 0}), nullptr);
}

// Objects are created out of drawing order on purpose, so a list in creation order would fail. The
// sorting layer comes before the order number: cell with order 3 is drawn under block2 with order
// -1.
TEST(DrawList, WorldItemsByLayerAndOrderThenCanvasesByOrderAndTree) {
  World world;
  auto sprite = [&](const std::string& name, const char* layer, int order, GameObject* parent = nullptr) {
    GameObject* go = world.Create(name, parent);
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = name;
    sr->sortingLayerName = layer;
    sr->sortingOrder = order;
    return go;
  };
  GameObject* hud = world.Create("hud");
  hud->AddComponent<Canvas>()->sortingOrder = 5;
  GameObject* popup = world.Create("popup");
  popup->AddComponent<Canvas>()->sortingOrder = 1;
  world.Create("bg", popup)->AddComponent<Image>()->sprite = "popup_bg";
  // Under a canvas, the canvas's order places the item. The sprite comes last because hud has
  // order 5 against popup's 1, and its own layer "Default" does not send it back among the world
  // items.
  sprite("hud_icon", "Default", 99, hud);
  sprite("block", "Block", 0);
  sprite("cell", "Cell", 3);
  sprite("block2", "Block", -1);
  sprite("effect", "Effect", 0);
  GameObject* hidden = sprite("hidden", "Top", 0);
  hidden->SetActive(false);
  GameObject* label = world.Create("label");
  auto* t = label->AddComponent<TextRenderer>();
  t->text = "12";
  t->sortingLayerName = "Top";
  label->localScale = {2, 2, 1};

  std::vector<DrawItem> items;
  CollectDrawList(world, items);
  std::vector<std::string> names;
  for (const auto& d : items) names.push_back(d.kind == DrawKind::Text ? "text:" + d.text : d.sprite);
  EXPECT_EQ(names, (std::vector<std::string>{"cell", "block2", "block", "effect", "text:12", "popup_bg", "hud_icon"}));
  EXPECT_FALSE(items[0].screenSpace);
  EXPECT_TRUE(items[5].screenSpace);
  EXPECT_EQ(items[5].canvasOrder, 1);
  EXPECT_FLOAT_EQ(items[4].size.y, 1.0f);  // font size 0.5, scaled by 2
}

TEST(DrawList, LeavesOutWhatLiesWhollyOutsideTheScreen) {
  // The default camera looks at (0, 0): 3.6 units either side, 6.4 above and below.
  struct Case {
    const char* name;
    Vec3 at;
    Vec2 size;
    float rotation;
    bool screen;
    bool listed;
  };
  // Worked edges: at 4.4 the left side is 3.9, past 3.6, while at 3.9 it is 3.4 and shows. The
  // turned square has a half diagonal of about 0.707, so its corner reaches down to 6.34, below
  // 6.4; unturned it would end at 6.55 and be dropped. The wide one ends at -8 + 5 = -3, inside
  // the left edge at -3.6.
  const std::vector<Case> cases = {
      {"inside", {1, 1, 0}, {1, 1}, 0, false, true},
      {"just past the right edge", {4.4f, 0, 0}, {1, 1}, 0, false, false},
      {"reaching over the right edge", {3.9f, 0, 0}, {1, 1}, 0, false, true},
      {"turned, its corner over the top edge", {0, 7.05f, 0}, {1, 1}, 45, false, true},
      {"far below", {0, -40, 0}, {2, 2}, 0, false, false},
      {"wide, its centre off to the left", {-8, 0, 0}, {10, 0.5f}, 0, false, true},
      {"screen space, over the left edge", {-380, 0, 0}, {60, 60}, 0, true, true},
      {"screen space, above the screen", {0, 700, 0}, {60, 60}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    // Under a canvas the same fields count in pixels from the screen's centre instead of world
    // units, which is why those cases use much larger numbers.
    GameObject* parent = c.screen ? world.Create("canvas") : nullptr;
    if (parent) parent->AddComponent<Canvas>();
    GameObject* go = world.Create("item", parent);
    go->localPosition = c.at;
    go->localRotation = c.rotation;
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = "block";
    sr->size = c.size;
    std::vector<DrawItem> items;
    CollectDrawList(world, items);
    EXPECT_EQ(items.size(), c.listed ? 1u : 0u);
  }

  // A line whose both ends lie outside but which crosses the screen stays; a text anchored off
  // the screen stays while its line may reach in; the camera decides what is seen.
  World world;
  GameObject* line = world.Create("line");
  auto* l = line->AddComponent<LineRenderer>();
  l->points = {{-10, 0, 0}, {10, 0, 0}};
  GameObject* away = world.Create("away");
  // Spans the same width as the first line but at height 20, above the visible 6.4, so no part of
  // it can cross the screen.
  away->AddComponent<LineRenderer>()->points = {{-10, 20, 0}, {10, 20, 0}};
  GameObject* label = world.Create("label");
  label->localPosition = {4.5f, 0, 0};
  auto* t = label->AddComponent<TextRenderer>();
  t->text = "Level 120";
  // Right-aligned text runs leftwards from its anchor. Starting at 4.5 it can reach back over the
  // edge at 3.6, so testing the anchor alone would lose it.
  t->align = TextAlign::Right;
  std::vector<DrawItem> items;
  CollectDrawList(world, items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, DrawKind::Line);
  EXPECT_EQ(items[1].kind, DrawKind::Text);
  // The view now covers heights from 13.6 to 26.4, which leaves out the first line and the label
  // and brings in the line at 20.
  world.camera.position = {0, 20};
  // The same vector is passed again and ends with one item, so collecting replaces the old
  // contents instead of adding to them.
  CollectDrawList(world, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].points[0].y, 20);
}

// A maxWidth of 0 means no limit. Both the font size and the limit scale with the object: at scale
// 0.5 the full size is 17 and the limit 200, so the text shrinks in the same proportion as at
// scale 1.
TEST(DrawList, ATextLongerThanItsLimitIsDrawnSmallerToFit) {
  struct Case {
    const char* name;
    std::string text;
    float maxWidth;
    float scale;
    bool shrinks;
  };
  const std::vector<Case> cases = {
      {"no limit", "Do you want to leave the game?", 0, 1, false},
      {"fits", "Exit", 200, 1, false},
      {"too long", "Do you want to leave the game?", 400, 1, true},
      {"too long, the object scaled", "Do you want to leave the game?", 400, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    GameObject* go = world.Create("label", world.Create("popup"));
    go->parent()->AddComponent<Canvas>();
    go->localScale = {c.scale, c.scale, 1};
    auto* t = go->AddComponent<TextRenderer>();
    t->text = c.text;
    t->fontSize = 34;
    t->maxWidth = c.maxWidth;
    std::vector<DrawItem> items;
    CollectDrawList(world, items);
    ASSERT_EQ(items.size(), 1u);
    const float full = 34 * c.scale;
    // Measures the text again at the size actually listed. Checking the width shows that the text
    // fills its limit, where a smaller size alone could also mean it shrank too far.
    const float drawn = world.platform().renderer().TextWidth(c.text, items[0].size.y, true);
    if (c.shrinks) {
      EXPECT_LT(items[0].size.y, full);
      EXPECT_NEAR(drawn, c.maxWidth * c.scale, 0.01f);
      EXPECT_FLOAT_EQ(items[0].maxWidth, c.maxWidth * c.scale);
    } else {
      EXPECT_FLOAT_EQ(items[0].size.y, full);
    }
  }
}

TEST(DrawList, TextWidthEstimateCountsCharactersNotBytes) {
  Renderer r;
  // The estimate is 0.55 of the font size per character: 4 * 5.5 = 22. The accented word gives 3 *
  // 5.5 = 16.5, where counting its 5 bytes would give 27.5.
  EXPECT_NEAR(r.TextWidth("abcd", 10, false), 22, 1e-4f);
  EXPECT_NEAR(r.TextWidth("\xC3\xA9t\xC3\xA9", 10, false), 16.5f, 1e-4f);  // 3 letters in 5 bytes
  EXPECT_GT(r.TextWidth("abcd", 10, true), r.TextWidth("abcd", 10, false));
}

TEST(PlatformUrls, OnlyHttpsAndMailtoAddressesAreOpened) {
  struct Case {
    const char* url;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"https://example.com/app?id=1", true}, {"mailto:help@example.com?subject=FEEDBACK", true},
      {"http://example.com", false},           {"file:///etc/passwd", false},
      {"https://", false},                     {"https:///path", false},
      {"https://a.com/x y", false},            {"https://a.com/\"; rm -rf /", false},
      {"javascript:alert(1)", false},          {"HTTPS://EXAMPLE.COM", false},
  };
  // The table fixes these rules: the scheme is matched in lower case only, https needs a host
  // before any path, and an address containing a space is refused.
  for (const auto& c : cases) EXPECT_EQ(Platform::IsOpenableUrl(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST(FrameOrder, ClicksThenUpdatesThenDelayedCallsThenRoutinesThenTweens) {
  std::vector<std::string> order;
  World world;
  GameObject* canvas = world.Create("canvas");
  canvas->AddComponent<Canvas>();
  GameObject* buttonGo = world.Create("button", canvas);
  buttonGo->AddComponent<Image>();
  buttonGo->AddComponent<Button>()->onClick.Add([&] { order.push_back("click"); });
  auto* p = test::MakeProbe(world, "p", nullptr);
  // Takes p through its Start in frame 1, before any callback is set, so that everything recorded
  // below belongs to frame 2.
  world.Step();  // p has started
  p->onUpdate = [&] {
    if (world.frameCount() == 2) order.push_back("update");
  };
  // With no delay the call is due at once, but it still waits for its place in the frame and runs
  // after the updates.
  p->Invoke("Call", 0, [&] { order.push_back("delayed call"); });
  // The lambda needs a name that lives until the routine has finished: a coroutine reaches
  // captures through the lambda object itself and does not copy them into its own frame.
  auto routine = [&]() -> Routine {
    co_await NextFrame();
    order.push_back("routine");
  };
  p->StartCoroutine(routine());
  // One millisecond is shorter than a headless step of 1/60 s, so the tween completes in the very
  // next frame.
  DODelay(p->gameObject, 0.001f)->OnComplete([&] { order.push_back("tween"); });
  const Vec2 centre{kLogicalWidth / 2, kLogicalHeight / 2};
  world.input().PointerDown(centre);
  // Press and release are both queued before the Step, so the whole click happens within frame 2,
  // ahead of the updates.
  world.input().PointerUp(centre);
  world.Step();
  EXPECT_EQ(order, (std::vector<std::string>{"click", "update", "delayed call", "routine", "tween"}));
}

}  // namespace
TEST(DrawList, AKeptListCopiesItsItemsAndKeepsTheBuffersOfDroppedSlots) {
  auto item = [](const std::string& sprite, float x) {
    DrawItem d;
    d.sprite = sprite;
    d.position = {x, 0, 0};
    return d;
  };
  const std::string longName(kDrawNameCapacity, 'n');
  std::vector<DrawItem> kept;
  struct Step {
    const char* what;
    std::vector<DrawItem> items;
  };
  // The sizes go 3, 1, 5, 0, so the kept list shrinks, grows past its earlier length and empties,
  // and slots that held a long name later hold a short one and the reverse.
  const Step steps[] = {
      {"three", {item("a", 1), item(longName, 2), item("block_blue_hint_rainbow", 3)}},
      {"one", {item("b", 4)}},
      {"five again", {item(longName, 5), item("c", 6), item("d", 7), item(longName, 8), item("e", 9)}},
      {"none", {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    CopyDrawList(step.items, kept);
    ASSERT_EQ(kept.size(), step.items.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].sprite, step.items[i].sprite);
      EXPECT_EQ(kept[i].position, step.items[i].position);
      // A slot that grew for a long name has room for any long name.
      if (kept[i].sprite.size() > 15) {
        // Applies to "block_blue_hint_rainbow" too: at 23 characters it must already reserve the
        // full kDrawNameCapacity, so that a longer name arriving in that slot needs no new
        // allocation.
        EXPECT_GE(kept[i].sprite.capacity(), kDrawNameCapacity);
      }
    }
  }
  // Growing again takes back the buffers the shrinking let go.
  const std::vector<DrawItem> five(5, item(longName, 0));
  CopyDrawList(five, kept);
  // These addresses are only compared, never read through, since the strings they came from are
  // dropped in between.
  std::vector<const char*> buffers;
  for (const DrawItem& d : kept) buffers.push_back(d.sprite.data());
  // Empties the list, so the five buffers have to be kept somewhere other than in its live items.
  CopyDrawList({}, kept);
  CopyDrawList(five, kept);
  // A slot may get any of the five old buffers, not necessarily its own. What matters is that each
  // name landed in a recorded one.
  for (const DrawItem& d : kept) EXPECT_NE(std::find(buffers.begin(), buffers.end(), d.sprite.data()), buffers.end());
}

}  // namespace eng
