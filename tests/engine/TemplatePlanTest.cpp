// A template's component types are resolved once per template: copies must still get the right
// component on the right object, follow a template that was replaced, and see a type registered
// after the first refusal.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "engine/World.h"

namespace eng {
namespace {

struct Kind : Behaviour {
  std::string tag;
  void Configure(const nlohmann::json& j) override { tag = j.value("tag", ""); }
};
struct KindA : Kind {};
struct KindB : Kind {};
struct KindC : Kind {};

// Builds another template from its Configure: a nested build while the outer copy is half made.
struct MakesChild : Behaviour {
  void Configure(const nlohmann::json& j) override { world().templates().Instantiate(j.value("child", ""), gameObject); }
};

void RegisterKinds() {
  RegisterComponent<KindA>("PlanKindA");
  RegisterComponent<KindB>("PlanKindB");
  RegisterComponent<KindC>("PlanKindC");
  RegisterComponent<MakesChild>("PlanMakesChild");
}

std::string Tags(const GameObject* go) {
  std::string out = go->name + "(";
  for (const auto& c : go->components())
    if (auto* k = dynamic_cast<const Kind*>(c.get())) {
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
  const std::string want = "piece(A:1 B:2 )icon(C:i )left(B:3 )empty()right(C:4 A:5 )deep(B:6 )";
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
    EXPECT_EQ(world.templates().Instantiate("Late", nullptr), nullptr);
    EXPECT_EQ(world.templates().Instantiate("Late", nullptr), nullptr);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("PlanLateKind") != std::string::npos; }),
              2)
        << "every refused copy says why";
  }
  RegisterComponent<KindC>("PlanLateKind");
  GameObject* late = world.templates().Instantiate("Late", nullptr);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(Tags(late), "late(A: C:x )");
}

}  // namespace
}  // namespace eng
