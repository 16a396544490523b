/*
 * Checks a component that plays named clips on numbered tracks and turns them into a list of posed
 * parts. The fixture writes figure data into a temporary assets folder and builds a World on it;
 * tests then start or queue clips, step frames and look at the completions, the current entry of a
 * track or the pose. Clip names and lengths are known once the data is set, while the keys are
 * read at the first pose, so timing and drawing are tested apart. Frame counts assume 60 steps per
 * second. Parsed data is cached for the whole process, so the fixture clears that cache before it
 * writes its files.
 */
#include "engine/Skeleton.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Two details here are deliberate inputs for the tests: the eye is listed after the body but has
// the lower order, so it must come first in a pose, and the keys of "jump" are listed from late to
// early, so they have to be put in time order before they are interpolated.
constexpr const char* kFigure = R"({
  "parts": [
    {"name": "body", "sprites": {"default": "fig_body", "happy": "fig_body_happy"}, "offset": [0, 0],
     "size": [2, 2], "order": 1},
    {"name": "eye", "sprites": {"default": "fig_eye", "sleepy": ""}, "offset": [0.5, 0.5], "size": [0.5, 0.5],
     "order": 0}
  ],
  "clips": {
    "idle": {"duration": 1.0, "loop": true, "keys": {"body": [
      {"t": 0, "offset": [0, 0]},
      {"t": 0.5, "offset": [0, 1], "scale": [2, 2], "rotation": 90, "alpha": 0.5},
      {"t": 1, "offset": [0, 0]}]}},
    "jump": {"duration": 0.5, "keys": {"body": [{"t": 0.5, "offset": [0, 2]}, {"t": 0, "offset": [0, 0]}]}},
    "blink": {"duration": 0.25, "keys": {"eye": [{"t": 0, "alpha": 1}, {"t": 0.25, "alpha": 0}]}},
    "still": {"duration": 0}
  }
})";

class SkeletonTest : public ::testing::Test {
 protected:
  // The folder must be complete before the World is built on it, and the cache must be empty
  // before the first figure is loaded; otherwise a "figure" read by an earlier test would be used
  // in place of this one's file.
  SkeletonTest() {
    // The data cache lives as long as the process: each case starts without what others read.
    ClearSkeletonDataCache();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's own name keep test processes that run at the same time out of
    // each other's folders.
    dir_ = fs::temp_directory_path() /
           ("anim-test-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::create_directories(dir_ / "anim");
    fs::create_directories(dir_ / "templates");
    fs::create_directories(dir_ / "engine");
    std::ofstream(dir_ / "engine" / "layers.json") << R"(["Default"])";
    Write("figure", kFigure);
    WorldOptions options;
    options.assetsDir = dir_;
    world = std::make_unique<World>(std::move(options));
  }
  ~SkeletonTest() override {
    // Members are destroyed only after this body, so the world is reset by hand to be gone before
    // its assets folder is removed. It also ends before `done`, which the completion handlers
    // write to.
    world.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / "anim" / (name + ".json")) << text;
  }
  // Pass the name of a file already written with Write. It may be called several times in one
  // test; each call makes a new object in the same world.
  SkeletonAnimation* Figure(const std::string& data = "figure") {
    auto* go = world->Create("figure");
    auto* sk = go->AddComponent<SkeletonAnimation>();
    sk->SetSkeletonData(data);
    return sk;
  }
  // Records every completion as (clip, frame).
  void Record(SkeletonAnimation* sk) {
    // The handler reads `start` through the fixture at the time of the completion, so a test can
    // move the origin later by assigning `start` without recording again. Calling Record twice on
    // one component would log each completion twice.
    sk->onComplete.Add([this](TrackEntry& e) { done.emplace_back(e.animationName, world->frameCount() - start); });
    start = world->frameCount();
  }
  std::vector<SkeletonAnimation::PartPose> PoseOf(const SkeletonAnimation* sk) {
    std::vector<SkeletonAnimation::PartPose> out;
    sk->Pose(out);
    return out;
  }
  // Finds the first part whose sprite begins with the prefix, so "fig_body" also matches
  // "fig_body_happy". The result refers into the vector passed in: with a temporary pose it may be
  // used only within the same expression, and a longer use needs a named vector.
  const SkeletonAnimation::PartPose& Part(const std::vector<SkeletonAnimation::PartPose>& pose,
                                          const std::string& spritePrefix) {
    for (auto& p : pose)
      if (p.sprite.rfind(spritePrefix, 0) == 0) return p;
    // The fallback is static so that the returned reference stays valid. ADD_FAILURE is used
    // because a fatal assertion needs a function that returns void.
    static SkeletonAnimation::PartPose none{};
    ADD_FAILURE() << "no part " << spritePrefix;
    return none;
  }

  fs::path dir_;
  std::unique_ptr<World> world;
  std::vector<std::pair<std::string, std::uint64_t>> done;
  std::uint64_t start = 0;
};

TEST_F(SkeletonTest, LoopingClipCompletesEveryDuration) {
  auto* sk = Figure();
  Record(sk);
  sk->SetAnimation(0, "idle", true);
  // 185 frames are a little over 3 s, so the 1 s clip completes near frames 60, 120 and 180, with
  // five frames to spare for rounding.
  world->StepFrames(185);
  ASSERT_EQ(done.size(), 3u);
  for (std::size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i].first, "idle");
    EXPECT_NEAR(static_cast<double>(done[i].second), 60.0 * static_cast<double>(i + 1), 1);
  }
  ASSERT_NE(sk->GetCurrent(0), nullptr);
  EXPECT_EQ(sk->GetCurrent(0)->animationName, "idle");
}

TEST_F(SkeletonTest, OnceClipCompletesOnceThenLeavesTheTrackEmpty) {
  auto* sk = Figure();
  Record(sk);
  TrackEntry* e = sk->SetAnimation(0, "jump", false);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->duration, 0.5f);
  world->StepFrames(15);
  // 15 frames are 0.25 s, half of the clip, so y is halfway between 0 and 2. This holds only if
  // the keys were sorted by time.
  EXPECT_NEAR(Part(PoseOf(sk), "fig_body").offset.y, 1, 0.02f);  // halfway up
  world->StepFrames(60);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].first, "jump");
  EXPECT_NEAR(static_cast<double>(done[0].second), 30, 1);
  EXPECT_EQ(sk->GetCurrent(0), nullptr);
  EXPECT_EQ(Part(PoseOf(sk), "fig_body").offset.y, 0);  // back to the rest pose
}

TEST_F(SkeletonTest, QueuedClipsWaitForThePreviousPlayAndTheirDelay) {
  auto* sk = Figure();
  Record(sk);
  // Expected timeline: the jump ends at frame 30, the blink waits 15 frames and plays from 45 to
  // 60, and the second jump plays from 60 to 90.
  sk->SetAnimation(0, "jump", false);
  sk->AddAnimation(0, "blink", false, 0.25f);
  sk->AddAnimation(0, "jump", false);
  world->StepFrames(36);  // 0.6 s: the jump is over, the blink waits
  ASSERT_NE(sk->GetCurrent(0), nullptr);
  // The jump has already completed at frame 30, yet it stays the current entry because something
  // is queued behind it. With an empty queue the track would be empty by now.
  EXPECT_EQ(sk->GetCurrent(0)->animationName, "jump");
  EXPECT_EQ(Part(PoseOf(sk), "fig_body").offset.y, 2);  // holds its last pose
  world->StepFrames(12);  // 0.8 s
  ASSERT_NE(sk->GetCurrent(0), nullptr);
  EXPECT_EQ(sk->GetCurrent(0)->animationName, "blink");
  world->StepFrames(60);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].first, "jump");
  EXPECT_NEAR(static_cast<double>(done[0].second), 30, 1);
  EXPECT_EQ(done[1].first, "blink");
  EXPECT_NEAR(static_cast<double>(done[1].second), 60, 1);  // 0.5 + 0.25 delay + 0.25
  EXPECT_EQ(done[2].first, "jump");
  EXPECT_NEAR(static_cast<double>(done[2].second), 90, 1);
  EXPECT_EQ(sk->GetCurrent(0), nullptr);
}

TEST_F(SkeletonTest, QueuedAfterALoopStartsWhenTheLoopEnds) {
  auto* sk = Figure();
  Record(sk);
  sk->SetAnimation(0, "idle", true);
  // The jump is queued in the middle of the first loop. It waits for that loop to finish at frame
  // 60 and ends 30 frames later, so the idle clip completes once and does not begin a second round
  // that counts.
  world->StepFrames(30);
  sk->AddAnimation(0, "jump", false);
  world->StepFrames(100);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].first, "idle");
  EXPECT_NEAR(static_cast<double>(done[0].second), 60, 1);
  EXPECT_EQ(done[1].first, "jump");
  EXPECT_NEAR(static_cast<double>(done[1].second), 90, 1);
}

TEST_F(SkeletonTest, AddOnAnEmptyTrackWaitsOnlyItsDelay) {
  auto* sk = Figure();
  Record(sk);
  EXPECT_NE(sk->AddAnimation(1, "blink", false), nullptr);
  EXPECT_NE(sk->GetCurrent(1), nullptr);  // no delay: playing at once
  // With a delay the entry is only queued, so the track has no current entry yet. It starts after
  // 30 frames and ends 15 frames later, at 45; the undelayed blink on track 1 ends at 15.
  sk->AddAnimation(2, "blink", false, 0.5f);
  EXPECT_EQ(sk->GetCurrent(2), nullptr);
  world->StepFrames(50);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_NEAR(static_cast<double>(done[0].second), 15, 1);
  EXPECT_NEAR(static_cast<double>(done[1].second), 45, 1);
}

TEST_F(SkeletonTest, UnknownClipLogsAndCompletesOnTheNextFrame) {
  std::vector<std::string> warnings;
  // The sink refers to a local vector, so it has to be removed with SetLogSink(nullptr) before
  // that vector goes out of scope.
  SetLogSink([&](LogLevel level, const std::string& line) {
    if (level == LogLevel::Warning) warnings.push_back(line);
  });
  auto* sk = Figure();
  Record(sk);
  // An unknown clip has no length to repeat, so the loop flag makes no difference: one completion,
  // then an empty track.
  for (bool loop : {false, true}) {
    done.clear();
    start = world->frameCount();
    TrackEntry* e = sk->SetAnimation(0, "nope", loop);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->unknown);
    EXPECT_EQ(sk->ClipDuration("nope"), 0);
    // The completion must not fire from inside SetAnimation. It comes with the next step, which
    // gives the caller time to use the returned entry.
    EXPECT_TRUE(done.empty());
    world->StepFrames(5);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, "nope");
    EXPECT_EQ(done[0].second, 1u);
    EXPECT_EQ(sk->GetCurrent(0), nullptr);
  }
  // Something queued behind it still plays.
  done.clear();
  sk->SetAnimation(0, "missing", false);
  sk->AddAnimation(0, "blink", false);
  world->StepFrames(30);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].first, "blink");
  SetLogSink(nullptr);
  // One warning per request: "nope" twice and "missing" once. Asking ClipDuration for the unknown
  // clip adds none.
  EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(SkeletonTest, SkinsChooseSpritesWithDefaultAsFallback) {
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel level, const std::string& line) {
    if (level == LogLevel::Warning) warnings.push_back(line);
  });
  auto* sk = Figure();
  struct Case {
    std::string skin, body, eye;
  };
  // The order of the rows matters. The last skin is refused, so it must show the same sprites as
  // the row before it, whose skin is still in place.
  for (const Case& c : {Case{"default", "fig_body", "fig_eye"}, Case{"happy", "fig_body_happy", "fig_eye"},
                        Case{"sleepy", "fig_body", ""}, Case{"unheard-of", "fig_body", ""}}) {
    SCOPED_TRACE(c.skin);
    sk->SetSkin(c.skin);
    auto pose = PoseOf(sk);
    ASSERT_EQ(pose.size(), 2u);
    EXPECT_EQ(pose[0].sprite, c.eye);  // order 0 first
    EXPECT_EQ(pose[1].sprite, c.body);
  }
  SetLogSink(nullptr);
  EXPECT_EQ(sk->skin, "sleepy");  // an unknown skin is refused
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(SkeletonTest, PoseInterpolatesKeysAndHigherTracksAddTheirParts) {
  auto* sk = Figure();
  auto rest = PoseOf(sk);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].offset, (Vec3{0.5f, 0.5f, 0}));
  EXPECT_EQ(rest[0].size, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(rest[1].scale, (Vec2{1, 1}));
  EXPECT_EQ(rest[1].color, Color::White());

  sk->SetAnimation(0, "idle", true);
  sk->SetAnimation(1, "blink", false);
  // 12 frames are 0.2 s, which is 0.4 of the way to the key at 0.5 s. Linear interpolation then
  // gives y 0.4, scale 1 + 0.4 = 1.4, rotation 0.4 * 90 = 36 and alpha 1 - 0.4 * 0.5 = 0.8. The
  // blink is 0.2 / 0.25 = 0.8 through, which leaves alpha 0.2.
  world->StepFrames(12);  // 0.2 s
  auto pose = PoseOf(sk);
  const auto& body = Part(pose, "fig_body");
  EXPECT_NEAR(body.offset.y, 0.4f, 0.01f);
  EXPECT_NEAR(body.scale.x, 1.4f, 0.01f);
  EXPECT_NEAR(body.rotation, 36, 0.5f);
  EXPECT_NEAR(body.color.a, 0.8f, 0.01f);
  EXPECT_NEAR(Part(pose, "fig_eye").color.a, 0.2f, 0.01f);  // the blink on track 1
  world->StepFrames(6);  // the blink is over: its part is back at rest
  EXPECT_EQ(Part(PoseOf(sk), "fig_eye").color.a, 1);
  world->StepFrames(42);  // 1 s: the loop is back at its start
  EXPECT_NEAR(Part(PoseOf(sk), "fig_body").offset.y, 0, 0.02f);
}

TEST_F(SkeletonTest, HandlersMayChainClipsFromTheCompletion) {
  auto* sk = Figure();
  Record(sk);
  // This handler changes the tracks while a completion is being reported, so the component has to
  // cope with its current entry being replaced or all its tracks being cleared in the middle of an
  // update.
  sk->onComplete.Add([sk](TrackEntry& e) {
    if (e.animationName == "jump") sk->SetAnimation(0, "idle", true);
    if (e.animationName == "still") sk->ClearTracks();
  });
  sk->SetAnimation(0, "jump", false);
  world->StepFrames(40);
  ASSERT_NE(sk->GetCurrent(0), nullptr);
  EXPECT_EQ(sk->GetCurrent(0)->animationName, "idle");
  // The first step completes the zero-length clip and its handler clears every track, including
  // the idle loop on track 0. That is why both tracks are empty and "still" is recorded once,
  // although three frames are stepped.
  sk->SetAnimation(3, "still", true);  // an empty loop completes once a frame, until cleared
  world->StepFrames(3);
  EXPECT_EQ(sk->GetCurrent(0), nullptr);
  EXPECT_EQ(sk->GetCurrent(3), nullptr);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].first, "still");
}

TEST_F(SkeletonTest, SwappingDataClearsTheTracks) {
  // The part gives no offset, size or order and the clip gives no keys, so this also shows that
  // those fields are optional.
  Write("other", R"({"parts": [{"name": "a", "sprites": {"default": "other_a"}}],
                     "clips": {"wave": {"duration": 2}}})");
  auto* sk = Figure();
  sk->SetAnimation(0, "idle", true);
  EXPECT_TRUE(sk->HasAnimation("idle"));
  sk->SetSkeletonData("other");
  EXPECT_EQ(sk->GetCurrent(0), nullptr);
  EXPECT_FALSE(sk->HasAnimation("idle"));
  EXPECT_FLOAT_EQ(sk->ClipDuration("wave"), 2);
  auto pose = PoseOf(sk);
  ASSERT_EQ(pose.size(), 1u);
  EXPECT_EQ(pose[0].sprite, "other_a");
}

TEST_F(SkeletonTest, MalformedDataIsRefusedAsAWhole) {
  // Each text breaks one rule that is checked when the data is set. The last one belongs here
  // although its fault lies inside the keys: its brackets do not match, so the end of the keys
  // cannot be found without reading them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not_json", R"({"parts": [)"},
      {"unclosed_string", R"({"parts": [{"name": "a}]})"},
      {"trailing_text", R"({"parts": [{"name": "a"}]} x)"},
      {"trailing_comma", R"({"parts": [{"name": "a"}],})"},
      {"no_parts", R"({"clips": {}})"},
      {"part_without_name", R"({"parts": [{"sprites": {}}]})"},
      {"twice", R"({"parts": [{"name": "a"}, {"name": "a"}]})"},
      {"sprite_not_text", R"({"parts": [{"name": "a", "sprites": {"default": 3}}]})"},
      {"bad_offset", R"({"parts": [{"name": "a", "offset": [1]}]})"},
      {"clips_not_object", R"({"parts": [{"name": "a"}], "clips": [{"x": {"duration": 1}}]})"},
      {"no_duration", R"({"parts": [{"name": "a"}], "clips": {"x": {}}})"},
      {"negative_duration", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": -1}}})"},
      {"duration_text", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": "1"}}})"},
      {"loop_number", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 1, "loop": 1}}})"},
      {"keys_not_object", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 1, "keys": []}}})"},
      {"keys_unclosed", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 1, "keys": {"a": [}}})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    Write(name, text);
    std::vector<std::string> warnings;
    SetLogSink([&](LogLevel level, const std::string& line) {
      if (level == LogLevel::Warning) warnings.push_back(line);
    });
    // The sink is in place only while the data is set, so the single warning must come from
    // loading and not from the pose below.
    auto* sk = Figure(name);
    SetLogSink(nullptr);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(PoseOf(sk).empty());
    EXPECT_FALSE(sk->HasAnimation("x"));
  }
}

TEST_F(SkeletonTest, MalformedKeysShowWhenDrawnAndNeverChangeTheTiming) {
  // The keys are read when the figure is first posed; until then (and headless, for ever) only
  // the clips' names and lengths are known, and those are all the timing depends on.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"unknown_part", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 0.5, "keys": {"b": []}}}})"},
      {"key_outside", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 0.5, "keys": {"a": [{"t": 2}]}}}})"},
      {"key_without_t", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 0.5, "keys": {"a": [{}]}}}})"},
      {"alpha_text",
       R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 0.5, "keys": {"a": [{"t": 0, "alpha": "1"}]}}}})"},
      {"not_json_inside", R"({"parts": [{"name": "a"}], "clips": {"x": {"duration": 0.5, "keys": {"a": [tru]}}}})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    Write(name, text);
    std::vector<std::string> warnings;
    SetLogSink([&](LogLevel level, const std::string& line) {
      if (level == LogLevel::Warning) warnings.push_back(line);
    });
    auto* sk = Figure(name);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(sk->HasAnimation("x"));
    EXPECT_FLOAT_EQ(sk->ClipDuration("x"), 0.5f);
    // `done` is shared by all rounds of the loop, so the previous round's completion has to be
    // dropped first.
    done.clear();
    Record(sk);
    sk->SetAnimation(0, "x", false);
    world->StepFrames(10);
    EXPECT_TRUE(PoseOf(sk).empty()) << "a figure with a bad key draws nothing";
    // The second call shows that the bad keys are remembered: the figure stays empty and the count
    // below is still one warning.
    EXPECT_TRUE(PoseOf(sk).empty());
    world->StepFrames(40);
    SetLogSink(nullptr);
    EXPECT_EQ(warnings.size(), 1u) << "logged once, when first drawn";
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NEAR(static_cast<double>(done[0].second), 30, 1) << "the clip still plays its length";
  }
}

TEST_F(SkeletonTest, TheOutlineReadsEscapedNamesAndStepsOverWhatItDoesNotKnow) {
  // The brackets inside the strings must not be counted when an unknown value is skipped. The
  // part's name is written with an escape and equals "bar" once decoded, so the keys under "bar"
  // apply to it. "loop" comes after "keys", so reading has to resume correctly behind the skipped
  // block.
  Write("escaped", R"({"note": {"a": [1, "]}"], "b": "{"}, "parts": [{"name": "b\u0061r", "sprites":
      {"default": "x"}}], "clips": {"w\"ave": {"extra": [[], {}], "duration": 2, "keys": {"bar": [{"t": 1,
      "offset": [0, 3], "label": "}]"}]}, "loop": true}}, "more": null})");
  auto* sk = Figure("escaped");
  EXPECT_TRUE(sk->HasAnimation("w\"ave"));
  EXPECT_FLOAT_EQ(sk->ClipDuration("w\"ave"), 2);
  sk->SetAnimation(0, "w\"ave", false);
  // 60 frames are 1 s, exactly the time of the key with y 3.
  world->StepFrames(60);
  const auto pose = PoseOf(sk);
  ASSERT_EQ(pose.size(), 1u);
  EXPECT_EQ(pose[0].sprite, "x");
  EXPECT_NEAR(pose[0].offset.y, 3, 0.01f);
}

TEST_F(SkeletonTest, NamesThatLeaveTheFolderAreNotRead) {
  fs::create_directories(dir_ / "secret");
  // This is a valid figure outside the anim folder, so "../secret/x" would load if names were not
  // checked; a missing file could not show that.
  std::ofstream(dir_ / "secret" / "x.json") << kFigure;
  for (const std::string name : {"../secret/x", "a/../../secret/x", "/etc/passwd", "x\\y", "missing"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> warnings;
    SetLogSink([&](LogLevel level, const std::string& line) {
      if (level == LogLevel::Warning) warnings.push_back(line);
    });
    auto* sk = Figure(name);
    SetLogSink(nullptr);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(PoseOf(sk).empty());
  }
}

TEST_F(SkeletonTest, DataIsReadOncePerProcess) {
  Write("cached", kFigure);
  auto* first = Figure("cached");
  // The file now has no clips. The second figure still finds "idle" through the cache, and only
  // the third, loaded after the cache was cleared, sees the new text. The first keeps the data it
  // already holds.
  Write("cached", R"({"parts": []})");
  auto* second = Figure("cached");
  EXPECT_TRUE(second->HasAnimation("idle"));  // the first read is kept
  ClearSkeletonDataCache();
  auto* third = Figure("cached");
  EXPECT_FALSE(third->HasAnimation("idle"));
  EXPECT_TRUE(first->HasAnimation("idle"));  // data in use stays alive
}

TEST_F(SkeletonTest, ConfigureReadsTheTemplateFields) {
  auto* go = world->Create("t");
  auto* sk = go->AddComponent<SkeletonAnimation>();
  sk->Configure(nlohmann::json::parse(R"({"dataName": "figure", "skin": "happy", "sortingLayer": "Fx",
      "sortingOrder": 3, "scale": 2, "color": [1, 0, 0, 1], "animation": "idle"})"));
  EXPECT_EQ(sk->skin, "happy");
  EXPECT_EQ(sk->sortingLayerName, "Fx");
  EXPECT_EQ(sk->sortingOrder, 3);
  EXPECT_EQ(sk->scale, 2);
  EXPECT_EQ(sk->color, (Color{1, 0, 0, 1}));
  ASSERT_NE(sk->GetCurrent(0), nullptr);
  EXPECT_EQ(sk->GetCurrent(0)->animationName, "idle");
  EXPECT_TRUE(sk->GetCurrent(0)->loop);  // as authored in the clip

  auto* once = world->Create("u")->AddComponent<SkeletonAnimation>();
  // The clip itself is marked as looping, so a false result shows that the field in the
  // configuration wins over the clip.
  once->Configure(nlohmann::json::parse(R"({"dataName": "figure", "animation": "idle", "loop": false})"));
  ASSERT_NE(once->GetCurrent(0), nullptr);
  EXPECT_FALSE(once->GetCurrent(0)->loop);
}

TEST_F(SkeletonTest, TimeScalesSpeedUpAndPause) {
  auto* sk = Figure();
  Record(sk);
  // At double speed the 0.5 s jump needs 15 frames, so 16 are enough for one completion.
  sk->timeScale = 2;
  sk->SetAnimation(0, "jump", false);
  world->StepFrames(16);
  ASSERT_EQ(done.size(), 1u);
  TrackEntry* e = sk->SetAnimation(0, "jump", false);
  // Two separate ways to stop time: first the entry's own scale is zero, then the scale is back at
  // one but the component is disabled. Neither may add a completion in 100 frames, far longer than
  // the clip.
  e->timeScale = 0;
  world->StepFrames(100);
  EXPECT_EQ(done.size(), 1u);
  sk->enabled = false;
  e->timeScale = 1;
  world->StepFrames(100);
  EXPECT_EQ(done.size(), 1u);
}

TEST(SkeletonAsset, EveryShippedAnimationFileLoads) {
  World w;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(w.assetsDir() / "anim")) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    std::vector<std::string> warnings;
    SetLogSink([&](LogLevel level, const std::string& line) {
      // Unlike the tests above, this one also collects lines above the warning level, so an error
      // on a shipped file counts too.
      if (level >= LogLevel::Warning) warnings.push_back(line);
    });
    auto* sk = w.Create(name)->AddComponent<SkeletonAnimation>();
    sk->SetSkeletonData(name);
    SetLogSink(nullptr);
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front());
    std::vector<SkeletonAnimation::PartPose> pose;
    // Posing makes the keys be read. The sink is already gone, so a file with bad keys is noticed
    // by its empty pose, not by a warning.
    sk->Pose(pose);
    EXPECT_FALSE(pose.empty());
  }
  // Without this check an empty folder would pass, because the loop body would not run.
  EXPECT_GT(files, 0);
}

TEST(SkeletonAsset, ShippedExampleLoads) {
  World w;
  auto* sk = w.Create("e")->AddComponent<SkeletonAnimation>();
  sk->SetSkeletonData("example");
  EXPECT_TRUE(sk->HasAnimation("idle"));
  EXPECT_TRUE(sk->HasAnimation("jump"));
  std::vector<SkeletonAnimation::PartPose> pose;
  sk->Pose(pose);
  EXPECT_EQ(pose.size(), 2u);
}

}  // namespace
}  // namespace eng
