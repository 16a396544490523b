#pragma once
// Analytics: the game's progress, boosters and rewarded extras as named events with named
// parameters, handed to the transport at once (whether or not the service was started).
#include <memory>

#include "core/AnalyticsEvents.h"
#include "services/AnalyticsTransport.h"
#include "services/ServiceUnit.h"

// The analytics unit of the service hub; the game reaches it as its AnalyticsEvents through
// AnalyticsEvents::Current().
class Analytics : public ServiceUnit, public AnalyticsEvents {
 public:
  static constexpr const char* kSignUpMethodProperty = "sign_up_method";
  static constexpr const char* kSignUpMethod = "Google";
  static constexpr const char* kUserId = "zcvy_vuui_841";

  explicit Analytics(std::unique_ptr<AnalyticsTransport> transport = nullptr);
  ~Analytics() override;

  bool analyticsInitialized = false;

  void Awake() override;
  void Init() override;
  void InitializeAnalytics();

  void Level_Start(int level) override;
  void Level_Retry(int level) override;
  void LevelComplete(int level, int moveRest) override;
  void Level_Fail(int level, LevelFailType type) override;
  void MoreMove(int level) override;
  void MoreHeart(int level) override;
  void GetBooster(std::string_view screen, std::string_view itemName, int level) override;
  void UseBooster(std::string_view itemName, int level) override;
  void Rating(int level, int star) override;

  AnalyticsTransport* transport() const { return transport_.get(); }

 private:
  void Send(std::string name, std::vector<AnalyticsParam> params);
  std::unique_ptr<AnalyticsTransport> transport_;
  const eng::World* registeredWorld_ = nullptr;
};
