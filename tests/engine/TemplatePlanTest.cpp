// A template is read once into a plan: copies must still get the right component on the right
// object, follow a template that was replaced, see a type registered after the first refusal, and
// give the built-in components the same fields as reading them from the template would.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "engine/World.h"

namespace eng {
namespace {

struct Kind : Behaviour {
  std::string tag;
  // A missing tag reads as an empty string, so Tags prints such a component as its letter, a colon
  // and a space.
  void Configure(const nlohmann::json& j) override { tag = j.value("tag", ""); }
};
// The three kinds differ only in their dynamic type, so a tag on the wrong kind shows up as a
// wrong letter in Tags.
struct KindA : Kind {};
struct KindB : Kind {};
struct KindC : Kind {};

// Builds another template from its Configure: a nested build while the outer copy is half made.
struct MakesChild : Behaviour {
  // Instantiates the named template under its own object, so the copy gains a child while its
  // component list is still being worked through.
  void Configure(const nlohmann::json& j) override { world().templates().Instantiate(j.value("child", ""), gameObject); }
};

// Called by each test that uses these names, so none of them depends on another having run first.
// Registration has to come before the copy is instantiated, or the template is refused.
void RegisterKinds() {
  RegisterComponent<KindA>("PlanKindA");
  RegisterComponent<KindB>("PlanKindB");
  RegisterComponent<KindC>("PlanKindC");
  RegisterComponent<MakesChild>("PlanMakesChild");
}

// Writes an object as its name and the kinds it carries, in component order, then its children
// depth first. Components that are not a Kind, such as MakesChild, leave no trace.
std::string Tags(const GameObject* go) {
  std::string out = go->name + "(";
  for (const auto& c : go->components())
    if (auto* k = dynamic_cast<const Kind*>(c.get())) {
      // Whatever is neither KindA nor KindB is written as C, so a fourth kind would need a branch
      // of its own here.
      out += dynamic_cast<const KindA*>(k) ? "A" : dynamic_cast<const KindB*>(k) ? "B" : "C";
      out += ":" + k->tag + " ";
    }
  out += ")";
  for (const GameObject* ch : go->children()) out += Tags(ch);
  return out;
}

TEST(TemplatePlan, EveryCopyGetsEachComponentOnItsOwnObject) {
  RegisterKinds();
  World world;
  ASSERT_TRUE(world.templates().Add("Icon", nlohmann::json::parse(R"({
    "name": "icon", "components": [{"type": "PlanKindC", "tag": "i"}]})")));
  ASSERT_TRUE(world.templates().Add("Piece", nlohmann::json::parse(R"({
    "name": "piece",
    "components": [{"type": "PlanKindA", "tag": "1"}, {"type": "PlanMakesChild", "child": "Icon"},
                   {"type": "PlanKindB", "tag": "2"}],
    "children": [{"name": "left", "components": [{"type": "PlanKindB", "tag": "3"}]},
                 {"name": "empty"},
                 {"name": "right", "components": [{"type": "PlanKindC", "tag": "4"}, {"type": "PlanKindA", "tag": "5"}],
                  "children": [{"name": "deep", "components": [{"type": "PlanKindB", "tag": "6"}]}]}]})")));
  // The icon stands before left because MakesChild builds it while the root's components are
  // configured, ahead of the template's own children. B:2 still lands on the root, which shows
  // that the nested build did not disturb the outer one.
  const std::string want = "piece(A:1 B:2 )icon(C:i )left(B:3 )empty()right(C:4 A:5 )deep(B:6 )";
  // The first copy is made when the template has not yet been read; the later ones must come out
  // the same from the plan it left.
  for (int copy = 0; copy < 3; ++copy) {
    SCOPED_TRACE(copy);
    GameObject* go = world.templates().Instantiate("Piece", nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(Tags(go), want);
  }
}

TEST(TemplatePlan, FollowsAReplacedTemplateAndALaterRegistration) {
  RegisterKinds();
  World world;
  ASSERT_TRUE(world.templates().Add("Thing", nlohmann::json::parse(R"({
    "name": "thing", "components": [{"type": "PlanKindA", "tag": "old"}]})")));
  // Built once before the replacement so that a plan of the old data exists. Without this the test
  // could not notice a stale plan being used.
  ASSERT_NE(world.templates().Instantiate("Thing", nullptr), nullptr);
  ASSERT_TRUE(world.templates().Add("Thing", nlohmann::json::parse(R"({
    "name": "thing", "components": [{"type": "PlanKindB", "tag": "new"}, {"type": "PlanKindC", "tag": "more"}]})")));
  GameObject* replaced = world.templates().Instantiate("Thing", nullptr);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(Tags(replaced), "thing(B:new C:more )");

  ASSERT_TRUE(world.templates().Add("Late", nlohmann::json::parse(R"({
    "name": "late", "components": [{"type": "PlanKindA"}, {"type": "PlanLateKind", "tag": "x"}]})")));
  {
    test::LogCapture log(LogLevel::Warning);
    // A single unknown type refuses the whole copy, although the PlanKindA before it is known.
    EXPECT_EQ(world.templates().Instantiate("Late", nullptr), nullptr);
    // The second try must look the type up and warn again, not fail silently from a remembered
    // refusal; hence the expected count of 2.
    EXPECT_EQ(world.templates().Instantiate("Late", nullptr), nullptr);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("PlanLateKind") != std::string::npos; }),
              2)
        << "every refused copy says why";
  }
  // Gives KindC a second name. The template is not added again, so the earlier refusals must not
  // have been kept as its final state.
  RegisterComponent<KindC>("PlanLateKind");
  GameObject* late = world.templates().Instantiate("Late", nullptr);
  ASSERT_NE(late, nullptr);
  // PlanKindA has no tag in this template, hence nothing between its colon and the space.
  EXPECT_EQ(Tags(late), "late(A: C:x )");
}

// Every field a built-in component reads from its template, each away from its default.
constexpr const char* kAllBuiltInFields = R"({
  "name": "all", "position": [1, 2], "scale": 2, "rotation": 30, "layer": 3,
  "components": [
    {"type": "SpriteRenderer", "sprite": "star", "color": [0.5, 0.25, 1, 0.75], "size": [2, 3],
     "flipX": true, "flipY": true, "enabled": false, "sortingLayer": "Top", "sortingOrder": 7},
    {"type": "BoxCollider", "size": [4, 5], "offset": [0.5, -0.5], "enabled": false}],
  "children": [
    {"name": "label", "active": false, "position": [0, 1, 2], "scale": [1, 3],
     "components": [{"type": "TextRenderer", "text": "Moves", "fontSize": 0.8, "color": [1, 0, 0, 1],
                     "outlineColor": [0, 1, 0, 0.5], "align": "left", "bold": false, "enabled": false,
                     "maxWidth": 4, "sortingLayerName": "UI", "sortingOrder": -2}]}]})";

// The fields as they were read, to compare a copy with components configured straight from JSON.
std::string Describe(const GameObject* go) {
  // Everything goes into one text so that a single comparison covers all fields, and a failure
  // prints both versions. Flags come out as 0 or 1.
  std::ostringstream out;
  out << go->name << " active " << go->activeSelf() << " at " << go->localPosition.x << "," << go->localPosition.y
      << "," << go->localPosition.z << " scale " << go->localScale.x << "," << go->localScale.y << ","
      << go->localScale.z << " rot " << go->localRotation << " layer " << go->layer << "\n";
  auto color = [&out](const Color& c) { out << c.r << "," << c.g << "," << c.b << "," << c.a << " "; };
  for (const auto& c : go->components()) {
    if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) {
      out << " sprite " << s->sprite << " " << s->size.x << "," << s->size.y << " " << s->flipX << s->flipY
          << s->enabled << " " << s->sortingLayerName << " " << s->sortingOrder << " ";
      color(s->color);
    } else if (auto* t = dynamic_cast<const TextRenderer*>(c.get())) {
      out << " text " << t->text << " " << t->fontSize << " " << static_cast<int>(t->align) << t->bold << t->enabled
          << " " << t->maxWidth << " " << t->sortingLayerName << " " << t->sortingOrder << " ";
      color(t->color);
      color(t->outlineColor);
    } else if (auto* b = dynamic_cast<const BoxCollider*>(c.get())) {
      out << " box " << b->size.x << "," << b->size.y << " " << b->offset.x << "," << b->offset.y << " " << b->enabled;
    }
    // Written for any component, even one that matches no branch, so an extra or missing component
    // still changes the text.
    out << "\n";
  }
  // Children follow their parent in order, so the text also depends on the shape of the tree.
  for (const GameObject* ch : go->children()) out << Describe(ch);
  return out.str();
}

// The same objects and components made by hand and configured from the template's JSON.
GameObject* BuildByHand(World& world, const nlohmann::json& node, GameObject* parent) {
  // The name falls back to GameObject when the node has none.
  GameObject* go = world.Create(node.value("name", "GameObject"), parent);
  // The third coordinate is optional: [1, 2] becomes (1, 2, 0), while the label's [0, 1, 2] is
  // taken whole.
  if (auto p = node.find("position"); p != node.end())
    go->localPosition = Vec3((*p)[0].get<float>(), (*p)[1].get<float>(), p->size() > 2 ? (*p)[2].get<float>() : 0.f);
  if (auto sc = node.find("scale"); sc != node.end()) {
    // A single number scales all three axes, so 2 gives (2, 2, 2). A pair sets x and y and leaves
    // z at 1, so [1, 3] gives (1, 3, 1).
    if (sc->is_number()) go->localScale = Vec3(sc->get<float>(), sc->get<float>(), sc->get<float>());
    else go->localScale = Vec3((*sc)[0].get<float>(), (*sc)[1].get<float>(), 1);
  }
  go->localRotation = node.value("rotation", 0.f);
  go->layer = node.value("layer", 0);
  if (!node.value("active", true)) go->SetActive(false);
  for (const auto& f : node.value("components", nlohmann::json::array())) {
    const std::string type = f["type"];
    // The casts give the three branches one common type, which the conditional operator requires.
    // Any type other than the two tested becomes a BoxCollider, so this helper only suits
    // templates limited to these three components.
    Component* c = type == "SpriteRenderer" ? static_cast<Component*>(go->AddComponent<SpriteRenderer>())
                   : type == "TextRenderer" ? static_cast<Component*>(go->AddComponent<TextRenderer>())
                                            : static_cast<Component*>(go->AddComponent<BoxCollider>());
    // Hands over the component's own JSON entry, so this side reads the fields through Configure
    // and serves as the measure for the template's copies.
    c->Configure(f);
  }
  // Recurses after the node's own components are done, with the new object as the parent.
  for (const auto& ch : node.value("children", nlohmann::json::array())) BuildByHand(world, ch, go);
  return go;
}

TEST(TemplatePlan, BuiltInComponentsOfEveryCopyHaveTheirAuthoredFields) {
  World world;
  const nlohmann::json data = nlohmann::json::parse(kAllBuiltInFields);
  ASSERT_TRUE(world.templates().Add("All", data));
  // The expected text comes from the hand-built tree rather than from literals, so it follows
  // whatever defaults and conversions Configure applies.
  const std::string want = Describe(BuildByHand(world, data, nullptr));
  // Guards against a hollow pass: if the reference had no configured sprite, two equally poor
  // descriptions could still match.
  ASSERT_NE(want.find("sprite star"), std::string::npos);
  for (int copy = 0; copy < 3; ++copy) {
    SCOPED_TRACE(copy);
    GameObject* go = world.templates().Instantiate("All", nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(Describe(go), want);
    // A copy is its own: changing one leaves the next as authored.
    go->GetComponent<SpriteRenderer>()->sprite = "changed";
    // Changes a second component type as well, so both the sprite's and the collider's values are
    // shown not to be shared with the next copy.
    go->GetComponent<BoxCollider>()->size = Vec2(9, 9);
  }
}

// A game's own type registered under a built-in name is configured as that type, not as the
// built-in the name usually makes.
struct Tinted : SpriteRenderer {
  std::string tint;
  void Configure(const nlohmann::json& f) override {
    // The base must be called for the sprite fields to be read; the override only adds tint. The
    // test checks one field from each.
    SpriteRenderer::Configure(f);
    tint = f.value("tint", "");
  }
};

TEST(TemplatePlan, ATypeRegisteredUnderABuiltInNameIsConfiguredItself) {
  // Registration is not tied to a world object, so this replaces what the name makes beyond this
  // test until it is registered back.
  RegisterComponent<Tinted>("SpriteRenderer");
  World world;
  ASSERT_TRUE(world.templates().Add("Tinted", nlohmann::json::parse(R"({
    "components": [{"type": "SpriteRenderer", "sprite": "leaf", "tint": "green"}]})")));
  GameObject* go = world.templates().Instantiate("Tinted", nullptr);
  // Restored before the first ASSERT, because a failed one returns from the test at once and would
  // leave Tinted under the built-in name for the tests that follow.
  RegisterComponent<SpriteRenderer>("SpriteRenderer");
  ASSERT_NE(go, nullptr);
  // The lookup by base type also finds the derived component, and the cast then shows which of the
  // two was really made.
  auto* t = dynamic_cast<Tinted*>(go->GetComponent<SpriteRenderer>());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sprite, "leaf");
  EXPECT_EQ(t->tint, "green");
  // The same template is built again without being added anew, so the copy must follow the
  // registry as it is now and not the type found the first time.
  GameObject* plain = world.templates().Instantiate("Tinted", nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<Tinted*>(plain->GetComponent<SpriteRenderer>()), nullptr) << "the built-in again";
  EXPECT_EQ(plain->GetComponent<SpriteRenderer>()->sprite, "leaf");
}

// Waking is counted: a child built alone is woken like a whole copy.
struct Wakes : Behaviour {
  int awakes = 0;
  // Counts instead of setting a flag, so that being woken twice would show as well as not being
  // woken.
  void Awake() override { ++awakes; }
};

TEST(TemplatePlan, OneChildIsBuiltAloneWithItsOwnChildren) {
  RegisterKinds();
  RegisterComponent<Wakes>("PlanWakes");
  World world;
  ASSERT_TRUE(world.templates().Add("Parts", nlohmann::json::parse(R"({
    "name": "parts", "components": [{"type": "PlanKindA", "tag": "root"}],
    "children": [
      {"name": "left", "position": [-1, 0, 0], "components": [{"type": "PlanKindB", "tag": "l"}]},
      {"name": "right", "position": [2, 3, 0], "rotation": 90,
       "components": [{"type": "PlanKindC", "tag": "r"}, {"type": "PlanWakes"}],
       "children": [{"name": "dot", "components": [{"type": "PlanKindA", "tag": "d"}]}]}]})")));
  // Placed away from the origin so that local and world positions differ in the checks below.
  GameObject* holder = world.Create("holder", nullptr);
  holder->SetPosition(Vec3(10, 0, 0));
  GameObject* right = world.templates().InstantiateChild("Parts", "right", holder);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(Tags(holder), "holder()right(C:r )dot(A:d )");
  // The child's authored position is kept relative to its new parent: 10 + 2 = 12 for x and 0 + 3
  // = 3 for y.
  EXPECT_EQ(right->position().x, 12);
  EXPECT_EQ(right->position().y, 3);
  EXPECT_EQ(right->localRotation, 90);
  ASSERT_NE(right->GetComponent<Wakes>(), nullptr);
  EXPECT_EQ(right->GetComponent<Wakes>()->awakes, 1);
  // The whole template is still built whole.
  EXPECT_EQ(Tags(world.templates().Instantiate("Parts", nullptr)), "parts(A:root )left(B:l )right(C:r )dot(A:d )");
  // Each name fails for its own reason: dot is a grandchild, nothing does not occur in the
  // template, and parts is the root itself.
  for (const char* missing : {"dot", "nothing", "parts"}) {
    SCOPED_TRACE(missing);  // only the root's own children are parts
    EXPECT_EQ(world.templates().InstantiateChild("Parts", missing, holder), nullptr);
  }
  EXPECT_EQ(world.templates().InstantiateChild("NoSuchTemplate", "right", holder), nullptr);
  // Only right hangs here: the refused builds left no half-made child behind, and the whole copy
  // was made without a parent.
  EXPECT_EQ(holder->children().size(), 1u);
}

}  // namespace
}  // namespace eng
