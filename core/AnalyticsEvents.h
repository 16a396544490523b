#pragma once
// The analytics events the game reports, as the board, the boosters and the popups call them.
// The service layer implements this and registers it for its world; without a service hub the
// calls go to a sink that drops them. "Level" is always GameManager's CurrentLevel when sending.
#include <string_view>

#include "core/Enums.h"
#include "engine/GameLocals.h"
#include "engine/World.h"

class AnalyticsEvents {
 public:
  virtual ~AnalyticsEvents() = default;

  virtual void Level_Start(int level) = 0;
  virtual void Level_Retry(int level) = 0;
  virtual void LevelComplete(int level, int moveRest) = 0;
  // type is Out_Of_Move or No_More_Match; User_Exit is never reported.
  virtual void Level_Fail(int level, LevelFailType type) = 0;
  virtual void MoreMove(int level) = 0;
  virtual void MoreHeart(int level) = 0;
  // screen: "PopupLevel" (the level popup's gift) or "InGame" (a booster slot's video);
  // itemName: the booster's name as analytics has always received it, such as "ROCKET_NGANG" for
  // the row rocket.
  virtual void GetBooster(std::string_view screen, std::string_view itemName, int level) = 0;
  virtual void UseBooster(std::string_view itemName, int level) = 0;
  virtual void Rating(int level, int star) = 0;

  static void Register(const eng::World* world, AnalyticsEvents* events) {
    if (world) world->locals().SetInstance<AnalyticsEvents>(events);
  }
  static void Unregister(const eng::World* world, const AnalyticsEvents* events) {
    if (world) world->locals().ClearInstance<AnalyticsEvents>(events);
  }
  static AnalyticsEvents* Of(const eng::World* world) {
    return world ? world->locals().Instance<AnalyticsEvents>() : nullptr;
  }
  // The analytics of the current world (a sink that drops events when none is registered).
  static AnalyticsEvents& Current();
};

namespace detail {
class NoAnalytics final : public AnalyticsEvents {
 public:
  void Level_Start(int) override {}
  void Level_Retry(int) override {}
  void LevelComplete(int, int) override {}
  void Level_Fail(int, LevelFailType) override {}
  void MoreMove(int) override {}
  void MoreHeart(int) override {}
  void GetBooster(std::string_view, std::string_view, int) override {}
  void UseBooster(std::string_view, int) override {}
  void Rating(int, int) override {}
};
}  // namespace detail

inline AnalyticsEvents& AnalyticsEvents::Current() {
  if (auto* a = AnalyticsEvents::Of(eng::World::current())) return *a;
  static detail::NoAnalytics none;
  return none;
}
