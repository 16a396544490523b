#pragma once
// The counters, ticked once a second of game time, and the lives' regeneration on the wall clock.
//
// The next life's due time is stored in the save record as UTC ticks (100 ns since 0001-01-01),
// so a change of time zone or daylight saving moves nothing. The time left is always worked out
// from that due time, so a suspended or backgrounded game catches up at its next tick, and a
// restart credits exactly the periods that passed. The time left is never more than one period (a
// clock set back cannot freeze the lives), a period always runs while the stock is below 5, none
// runs at 5, and a period that starts is stored at once.
#include <cstdint>
#include <map>
#include <vector>

#include "core/LivesHooks.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "ui/CountDownModule.h"

class TimeCounter : public eng::Behaviour, public HeartRegeneration, public eng::GameInstance<TimeCounter> {
 public:
  static constexpr int kDefaultPeriod = 1800;
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  // 1970-01-01 00:00 UTC in ticks since 0001-01-01.
  static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
  static std::int64_t ToTicks(double utcSeconds);
  static double ToUtcSeconds(std::int64_t ticks);

  std::vector<CountDownModule> countDownList;                 // authored
  std::map<CountDownName, CountDownModule*> CountDownDict;    // first entry of a name wins

  // The counters of the current world (TimeCounter::instance()).
  static CountDownModule* Get(CountDownName name);

  ~TimeCounter() override;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void OnApplicationFocus(bool focused) override;

  void InitHeartTimeCounter();
  void StartNewHeartTimeCount();
  void OnHeartTimeCountComplete();
  void Counter();

  // HeartRegeneration (the lives count's rule calls these).
  int PeriodSeconds() const override;
  void StartNewCount() override;
  void StopCount() override;

  CountDownModule* heart() const { return heart_; }

 private:
  eng::Routine CounterCrt();
  // Credits every life that fell due by now and sets the time left; `startup` also stores.
  void CreditElapsed(bool startup);
  double Now() const;
  void Store();
  CountDownModule* heart_ = nullptr;
  bool crediting_ = false;
  std::uint64_t heartChangedToken_ = 0;
  bool subscribed_ = false;
};
