/*
 * Builds the play screen's object tree and keeps the parts that depend on the camera in place.
 * BuildPlayScene creates the goal row and side columns first, because the controller is then given
 * pointers to them, and adds the effects and goal displays last. TopBarLayout recomputes its
 * positions from the camera size on each Update, so a change of camera size needs no notice to it.
 */
#include "board/PlayScene.h"

#include <string>

#include "board/BoardEffects.h"
#include "board/GameplayControl.h"
#include "board/GoalDisplays.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Components.h"
#include "engine/World.h"

namespace {
constexpr float kGoalRowY = 7.2f;
constexpr float kGoalSpacing = 1.5f;  // world units between goal displays

eng::SpriteRenderer* AddSprite(eng::GameObject* go, const std::string& sprite, const char* layer, int order, eng::Vec2 size) {
  auto* r = go->AddComponent<eng::SpriteRenderer>();
  r->sprite = sprite;
  r->sortingLayerName = layer;
  r->sortingOrder = order;
  r->size = size;
  return r;
}

eng::TextRenderer* AddText(eng::GameObject* go, const std::string& text, float size, const char* layer, int order) {
  auto* t = go->AddComponent<eng::TextRenderer>();
  t->text = text;
  t->fontSize = size;
  t->sortingLayerName = layer;
  t->sortingOrder = order;
  t->color = eng::Color{0.19f, 0.19f, 0.29f, 1};
  t->outlineColor = eng::Color{1, 1, 1, 0.9f};
  return t;
}
}  // namespace

void TopBarLayout::Layout() {
  // The play camera looks at x = 0 (a camera shake may move it a little; the columns stay put).
  const float half = world().camera.orthographicSize * eng::kLogicalWidth / eng::kLogicalHeight;
  // Takes a world x and stores it relative to the parent by subtracting the parent's world x,
  // which holds as long as the parent is neither scaled nor rotated. Only x changes; the heights
  // set when the columns were built stay.
  auto place = [](eng::TextRenderer* t, float x, eng::TextAlign align) {
    if (!t) return;
    t->align = align;
    eng::GameObject* parent = t->gameObject->parent();
    eng::Vec3 p = t->gameObject->localPosition;
    p.x = x - (parent ? parent->position().x : 0);
    t->gameObject->localPosition = p;
  };
  // With a half width of 5.6 the left column starts at -5.3 and the right column ends at 5.3.
  for (eng::TextRenderer* t : left) place(t, -half + kMargin, eng::TextAlign::Left);
  for (eng::TextRenderer* t : right) place(t, half - kMargin, eng::TextAlign::Right);
  if (mascot_) {
    const float size = world().camera.orthographicSize;
    // Offset and scale grow with the view, so the mascot looks the same on screen. At camera size
    // 12, k is 1.2: an offset of 2 units becomes 2.4 and the scale grows by the same factor.
    const float k = size / kReferenceCameraSize;
    eng::GameObject* parent = mascot_->parent();
    const eng::Vec3 origin = parent ? parent->position() : eng::Vec3(0, 0, 0);
    mascot_->localPosition = eng::Vec3(-half + mascotFromCorner_.x * k - origin.x,
                                       -size + mascotFromCorner_.y * k - origin.y, mascot_->localPosition.z);
    mascot_->localScale = eng::Vec3(mascotScale_.x * k, mascotScale_.y * k, mascotScale_.z);
  }
}

// Records the mascot's place and scale as they are now, taken as authored for the reference size,
// and then lays out at once. Call it before Layout has moved this mascot, or the adjusted values
// would be recorded as the authored ones. Null stops the placing.
void TopBarLayout::SetMascot(eng::GameObject* m) {
  mascot_ = m;
  if (!m) return;
  constexpr float refHalf = kReferenceCameraSize * eng::kLogicalWidth / eng::kLogicalHeight;
  const eng::Vec3 p = m->position();
  // The view's bottom left corner at the reference size is (-refHalf, -10), so the distance from
  // it is the position plus those amounts. A mascot at y = -7 is 3 units above the bottom edge.
  mascotFromCorner_ = eng::Vec3(p.x + refHalf, p.y + kReferenceCameraSize, 0);
  mascotScale_ = m->localScale;
  Layout();
}

namespace {
// Goal displays live in world space above the board, where the flying icons aim. Slots from the
// left; hidden slots shift the container to keep the shown ones centred.
TargetControl* BuildGoalRow(eng::World& world, eng::GameObject* root) {
  eng::GameObject* goals = world.Create("Targets", root);
  goals->localPosition = eng::Vec3(0, kGoalRowY, 0);
  eng::GameObject* container = world.Create("container", goals);
  container->localPosition = eng::Vec3(0, 0, 0);
  for (int k = 0; k < kGoalSlotCount; ++k) {
    eng::GameObject* slot = world.Create("Target_" + std::to_string(k), container);
    // Centres the full row on the container. Four slots, for example, would stand at -2.25, -0.75,
    // 0.75 and 2.25.
    slot->localPosition = eng::Vec3((k - (kGoalSlotCount - 1) / 2.f) * kGoalSpacing, 0, 0);
    eng::GameObject* icon = world.Create("icon", slot);
    icon->localPosition = eng::Vec3(0, 0.15f, 0);
    AddSprite(icon, "block_blue", "Top", 2, eng::Vec2(0.9f, 0.9f));
    eng::GameObject* amount = world.Create("amount", slot);
    amount->localPosition = eng::Vec3(0, -0.65f, 0);
    AddText(amount, "0", 0.45f, "Top", 3);
    eng::GameObject* done = world.Create("complete", slot);
    done->localPosition = eng::Vec3(0.3f, -0.5f, 0);
    AddSprite(done, "icon_check", "Top", 4, eng::Vec2(0.5f, 0.5f));
    done->SetActive(false);
    // Added once the slot has its icon, amount and complete children, so that a lookup by name
    // from the component can find them. TargetControl likewise follows its slots.
    slot->AddComponent<Target>();
  }
  return goals->AddComponent<TargetControl>();
}

// A label over its value, both in the top bar's row.
struct SideColumn {
  eng::TextRenderer* label;
  eng::TextRenderer* value;
};

SideColumn BuildSideColumn(eng::World& world, eng::GameObject* root, const char* name, const char* valueName,
                           float valueSize) {
  eng::GameObject* label = world.Create(name, root);
  label->localPosition = eng::Vec3(0, kGoalRowY + 0.35f, 0);
  auto* tLabel = AddText(label, name, 0.32f, "Top", 3);
  eng::GameObject* value = world.Create(valueName, root);
  value->localPosition = eng::Vec3(0, kGoalRowY - 0.35f, 0);
  return {tLabel, AddText(value, "0", valueSize, "Top", 3)};
}

GameplayControl* BuildControl(eng::World& world, eng::GameObject* root, TargetControl* targets,
                              const SideColumn& moves, const SideColumn& score) {
  eng::GameObject* controlObject = world.Create("GameplayControl", root);
  eng::GameObject* board = world.Create("Board", controlObject);
  auto* control = controlObject->AddComponent<GameplayControl>();
  control->board = board;
  control->targetControl = targets;
  // Hiding a slot at the end of the row leaves the centre of the others half a spacing off, so the
  // shift per hidden slot is 1.5 / 2 = 0.75.
  control->hiddenTargetShift = kGoalSpacing / 2;
  control->tMoveCount = moves.value;
  control->scoreText = score.value;
  return control;
}
}  // namespace

PlayScene BuildPlayScene(eng::World& world, const PlaySceneOptions& options) {
  PlayScene scene;
  eng::GameObject* root = world.Create("GamePlay");
  scene.root = root;

  eng::GameObject* background = world.Create("Background", root);
  AddSprite(background, "background", "Background", 0, eng::Vec2(12, 21.4f));

  // The top bar: goals in the middle, moves on the left, score on the right.
  eng::GameObject* bar = world.Create("TopBar", root);
  bar->localPosition = eng::Vec3(0, kGoalRowY, 0);
  AddSprite(bar, "top_bar", "Top", 0, eng::Vec2(10.2f, 2.6f));
  TargetControl* targets = BuildGoalRow(world, root);
  // The side columns are placed against the view's edges by TopBarLayout (x set there).
  const SideColumn moves = BuildSideColumn(world, root, "Moves", "MoveCount", 0.7f);
  const SideColumn score = BuildSideColumn(world, root, "Score", "ScoreValue", 0.55f);
  auto* layout = bar->AddComponent<TopBarLayout>();
  layout->left = {moves.label, moves.value};
  layout->right = {score.label, score.value};
  // Places the columns right away instead of leaving them at x = 0 until the component's Start.
  layout->Layout();

  scene.control = BuildControl(world, root, targets, moves, score);
  AddBoardEffectsToPlayScene(world, root, scene.control);
  // Looked up after the effects are added, so a Character created in that step is found. If there
  // is none, SetMascot gets null and Layout skips the mascot.
  layout->SetMascot(root->Find("Character"));
  AddGoalDisplaysToPlayScene(world, root, scene.control, options.missionBoard);
  return scene;
}
