// Starting a level from the map: the board is first seen behind the window fade, never under the
// map's heart bar and buttons while the map is still on screen.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "engine/Camera.h"
#include "engine/Components.h"

namespace {

// The board's centre lies inside what the camera shows.
bool BoardInView(const eng::World& world, const GameplayControl& gc) {
  const eng::Camera& cam = world.camera;
  const eng::Vec3 b = gc.board->position();
  const float halfH = cam.orthographicSize;
  const float halfW = halfH * eng::kLogicalWidth / eng::kLogicalHeight;
  return std::abs(b.x - cam.position.x) < halfW && std::abs(b.y - cam.position.y) < halfH;
}

float FadeAlpha(const WindowManager& w) {
  return w.iFadeBg && w.iFadeBg->gameObject->activeSelf() ? w.iFadeBg->color.a : 0.f;
}

}  // namespace

TEST(PlayCamera, TheBoardIsFirstSeenBehindAFullFadeAndStaysInViewAfterIt) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_NE(g.scene.gameplay->board, nullptr);
  ASSERT_FALSE(BoardInView(g.world, *g.scene.gameplay));
  ASSERT_TRUE(g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"));
  bool seen = false;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    if (!seen && BoardInView(g.world, *g.scene.gameplay)) {
      seen = true;
      EXPECT_FALSE(g.WindowShown(GameWindow::GW_SELECT_LEVEL)) << "the board shows under the map";
      EXPECT_GE(FadeAlpha(*g.scene.windows), 0.999f) << "frame " << frame;
    }
    g.world.Step();
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(g.WindowShown(GameWindow::GW_PLAY));
  EXPECT_EQ(FadeAlpha(*g.scene.windows), 0.f);
  EXPECT_TRUE(BoardInView(g.world, *g.scene.gameplay));
}
