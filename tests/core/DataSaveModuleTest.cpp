/*
 * Checks how a save record becomes JSON text and comes back, and what a reader gets when that text
 * is damaged. WriteDataSave turns a record into text; ReadDataSave returns a record together with
 * a status and a list of problems. The status tells three outcomes apart: text taken as it stands,
 * text with members that had to be replaced, and text that gives a fresh record. The cases share
 * no state and need no running game.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/DataSaveModule.h"

TEST(SaveRecord, FreshRecord) {
  DataSaveModule r = DataSaveModule::Fresh();
  EXPECT_EQ(r.levelMax, 1);
  EXPECT_EQ(r.heartCount, 5);
  EXPECT_TRUE(r.isSoundOn);
  EXPECT_TRUE(r.isMusicOn);
  EXPECT_EQ(r.timeAddHeart, 0);
  EXPECT_FALSE(r.isRated || r.mapGiftBoxOpened || r.isRemoveAds);
  ASSERT_EQ(r.listLevelStars.size(), 2000u);
  for (int s : r.listLevelStars) ASSERT_EQ(s, 0);
}

TEST(SaveRecord, WritesMembersByNameInOrderAndReadsThemBack) {
  DataSaveModule r = DataSaveModule::Fresh();
  r.levelMax = 17;
  r.listLevelStars[3] = 2;
  r.heartCount = 2;
  r.isMusicOn = false;
  r.timeAddHeart = 638700000000000000LL;  // beyond 32 bits
  r.rateStar = 4;
  r.isRated = true;
  r.isRemoveAds = true;
  const std::string text = WriteDataSave(r);
  // Parsed as ordered_json because plain nlohmann::json sorts its keys by name, which would hide a
  // change in the order written.
  auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"levelMax", "listLevelStars", "heartCount", "isSoundOn", "isMusicOn",
                                            "timeAddHeart", "rateStar", "isRated", "mapGiftBoxOpened", "isRemoveAds"}));
  EXPECT_TRUE(j["isRated"].is_boolean());
  SaveRecordRead read = ReadDataSave(text);
  EXPECT_EQ(read.status, SaveRecordStatus::Ok);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.record, r);
}

TEST(SaveRecord, UnreadableTextGivesAFreshRecord) {
  // The first two texts are not valid JSON; the other four are valid, but their top level is not
  // an object.
  for (const char* text : {"{\"levelMax\": 3", "not json", "[1,2,3]", "\"Data\"", "42", "null"}) {
    SCOPED_TRACE(text);
    SaveRecordRead read = ReadDataSave(text);
    EXPECT_EQ(read.status, SaveRecordStatus::Unreadable);
    EXPECT_FALSE(read.problems.empty());
    EXPECT_EQ(read.record, DataSaveModule::Fresh());
  }
}

// Members that cannot be used are repaired one by one; everything else is kept as stored.
TEST(SaveRecord, RepairsWhatIsOutOfRangeAndKeepsTheRest) {
  struct Case {
    const char* text;
    int levelMax;
    int heartCount;
    std::size_t stars;
    int star3;
    bool soundOn;
  };
  // A number beyond a bound moves to it: 9 hearts become 5, level 0 becomes 1, a star value of 9
  // becomes 3. A wrong type or a number too large for an int gives the default instead. The list
  // [0, 3, 2, 1] has only good values, yet being filled up to 2000 entries counts as a repair.
  const Case cases[] = {
      {R"({"levelMax": 12, "heartCount": 9})", 12, 5, 2000, 0, true},
      {R"({"levelMax": 12, "heartCount": -4})", 12, 0, 2000, 0, true},
      {R"({"levelMax": 0, "heartCount": 3})", 1, 3, 2000, 0, true},
      {R"({"levelMax": -7})", 1, 5, 2000, 0, true},
      {R"({"levelMax": 8, "listLevelStars": [0, 3, 2, 1]})", 8, 5, 2000, 1, true},
      {R"({"levelMax": 8, "listLevelStars": [0, 3, 2, 9]})", 8, 5, 2000, 3, true},
      {R"({"levelMax": 8, "listLevelStars": [0, 3, 2, "x"]})", 8, 5, 2000, 0, true},
      {R"({"levelMax": 8, "listLevelStars": "none"})", 8, 5, 2000, 0, true},
      {R"({"levelMax": "8", "heartCount": 2})", 1, 2, 2000, 0, true},
      {R"({"levelMax": 8, "isSoundOn": 0})", 8, 5, 2000, 0, true},
      {R"({"levelMax": 8, "heartCount": 4.5, "isSoundOn": false})", 8, 5, 2000, 0, false},
      {R"({"levelMax": 99999999999})", 1, 5, 2000, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SaveRecordRead read = ReadDataSave(c.text);
    EXPECT_EQ(read.status, SaveRecordStatus::Repaired);
    EXPECT_FALSE(read.problems.empty());
    EXPECT_EQ(read.record.levelMax, c.levelMax);
    EXPECT_EQ(read.record.heartCount, c.heartCount);
    EXPECT_EQ(read.record.listLevelStars.size(), c.stars);
    EXPECT_EQ(read.record.listLevelStars[3], c.star3);
    EXPECT_EQ(read.record.isSoundOn, c.soundOn);
  }
}

TEST(SaveRecord, AbsentMembersKeepDefaultsWithoutARepair) {
  SaveRecordRead read = ReadDataSave(R"({"levelMax": 4, "unknown": [1]})");
  EXPECT_EQ(read.status, SaveRecordStatus::Ok);
  EXPECT_EQ(read.record.levelMax, 4);
  EXPECT_EQ(read.record.heartCount, 5);
  EXPECT_EQ(read.record.listLevelStars.size(), 2000u);
}

TEST(SaveRecord, ALongerStarListIsKeptAsStored) {
  // 2000 entries is a lower bound, not a cap: a short list is filled up, a longer one keeps its
  // length.
  std::vector<int> stars(2500, 1);
  nlohmann::json j;
  j["listLevelStars"] = stars;
  SaveRecordRead read = ReadDataSave(j.dump());
  EXPECT_EQ(read.status, SaveRecordStatus::Ok);
  EXPECT_EQ(read.record.listLevelStars.size(), 2500u);
}
