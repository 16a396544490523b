#include "ui/TimeCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/World.h"

namespace {

// Seconds from the Unix epoch that ticks can hold (years 1 to about 29,000), kept inside.
constexpr double kEarliest = -static_cast<double>(TimeCounter::kUnixEpochTicks) / TimeCounter::kTicksPerSecond;
constexpr double kLatest = 8.0e11;

// Whole seconds left of a period, worked out in floating point so that no clock, however far
// off, can leave the range of an int: never below 0, never above the period.
int SecondsLeft(double left, int period) {
  if (!(left > 0)) return 0;  // NaN too
  return static_cast<int>(std::ceil(std::min(left, static_cast<double>(period)) - 1e-6));
}

}  // namespace

std::int64_t TimeCounter::ToTicks(double utcSeconds) {
  const double s = std::isnan(utcSeconds) ? 0.0 : std::clamp(utcSeconds, kEarliest, kLatest);
  return kUnixEpochTicks + static_cast<std::int64_t>(std::llround(s * kTicksPerSecond));
}

double TimeCounter::ToUtcSeconds(std::int64_t ticks) {
  // A stored value near the bottom of the range would overflow the subtraction.
  if (ticks < std::numeric_limits<std::int64_t>::min() + kUnixEpochTicks) return kEarliest;
  return static_cast<double>(ticks - kUnixEpochTicks) / static_cast<double>(kTicksPerSecond);
}

CountDownModule* TimeCounter::Get(CountDownName name) {
  TimeCounter* tc = instance();
  if (!tc) return nullptr;
  auto it = tc->CountDownDict.find(name);
  return it == tc->CountDownDict.end() ? nullptr : it->second;
}

TimeCounter::~TimeCounter() {
  if (!gameObject) return;
  HeartRegeneration::Unregister(&gameObject->world(), this);
  if (subscribed_) GameManager::OnHeartChanged().Remove(heartChangedToken_);
}

void TimeCounter::Configure(const nlohmann::json& fields) {
  auto it = fields.find("countDownList");
  if (it == fields.end()) return;
  if (!it->is_array()) {
    eng::LogWarning("TimeCounter: countDownList is not a list; ignored");
    return;
  }
  for (const auto& m : *it) {
    if (!m.is_object() || !m.contains("name") || !m["name"].is_string()) {
      eng::LogWarning("TimeCounter: a counter without a name; ignored");
      continue;
    }
    auto name = CountDownNameFromString(m["name"].get<std::string>());
    const auto period = m.value("startCountValue", nlohmann::json());
    if (!name || !period.is_number_integer() || period.get<long long>() <= 0 || period.get<long long>() > 86400 * 7) {
      eng::LogWarning("TimeCounter: counter ", m["name"].get<std::string>(), " has no usable name or period; ignored");
      continue;
    }
    CountDownModule module;
    module.name = *name;
    module.startCountValue = static_cast<int>(period.get<long long>());
    countDownList.push_back(std::move(module));
  }
}

void TimeCounter::Awake() {
  if (countDownList.empty()) {
    CountDownModule m;
    m.startCountValue = kDefaultPeriod;
    countDownList.push_back(std::move(m));
  }
  for (auto& m : countDownList) CountDownDict.emplace(m.name, &m);
  heart_ = CountDownDict[CountDownName::HeartTime];
  if (heart_) heart_->initMethod = [this] { InitHeartTimeCounter(); };
  HeartRegeneration::Register(&world(), this);
}

void TimeCounter::Start() {
  StartCoroutine(CounterCrt());
  for (auto& m : countDownList)
    if (m.initMethod) m.initMethod();
}

eng::Routine TimeCounter::CounterCrt() {
  for (;;) {
    co_await eng::WaitForSeconds(1);
    Counter();
  }
}

double TimeCounter::Now() const { return world().wallClock.Now(); }

int TimeCounter::PeriodSeconds() const { return heart_ ? heart_->startCountValue : kDefaultPeriod; }

void TimeCounter::Store() {
  // The record and its flush at once: a restart must find the due time that is in force.
  GameManager::SaveData();
  world().prefs().Save();
}

void TimeCounter::InitHeartTimeCounter() {
  if (!heart_) return;
  CreditElapsed(true);
  if (!subscribed_) {
    subscribed_ = true;
    heart_->onCountComplete.Add([this] { OnHeartTimeCountComplete(); });
    heart_->onStartNewCount.Add([this] { StartNewHeartTimeCount(); });
    // A stock below 5 always has a period running.
    heartChangedToken_ = GameManager::OnHeartChanged().Add([this] {
      if (!crediting_ && heart_ && GameManager::HeartCount() < kMaxHeartCount && heart_->countValue <= 0)
        StartNewHeartTimeCount();
    });
  }
}

void TimeCounter::CreditElapsed(bool startup) {
  const double now = Now();
  const int P = heart_->startCountValue;
  auto& record = GameManager::dataSave();
  if (GameManager::HeartCount() >= kMaxHeartCount) {
    heart_->countValue = 0;  // full: nothing counts down
    if (startup) {
      record.timeAddHeart = ToTicks(now);
      Store();
    }
    return;
  }
  double due = ToUtcSeconds(record.timeAddHeart);
  bool changed = startup;
  if (due - now > P) {
    eng::LogWarning("TimeCounter: the next life was due more than one period ahead (clock set back); one period left");
    due = now + P;
    changed = true;
  }
  double e = now - due;
  crediting_ = true;
  while (e >= 0 && GameManager::HeartCount() < kMaxHeartCount) {
    e -= P;
    GameManager::SetHeartCount(GameManager::HeartCount() + 1);
    changed = true;
  }
  crediting_ = false;
  if (GameManager::HeartCount() >= kMaxHeartCount) {
    heart_->countValue = 0;
    record.timeAddHeart = ToTicks(now);
  } else {
    // The schedule goes on from the last due time, so the remainder of a period is kept.
    const double nextDue = now - e;
    heart_->countValue = std::max(1, SecondsLeft(nextDue - now, P));
    record.timeAddHeart = ToTicks(nextDue);
  }
  if (changed) Store();
}

void TimeCounter::StartNewHeartTimeCount() {
  if (!heart_) return;
  heart_->countValue = heart_->startCountValue;
  GameManager::dataSave().timeAddHeart = ToTicks(Now() + heart_->startCountValue);
  // Stored at once: a restart must not find the previous, passed due time and credit early.
  Store();
}

void TimeCounter::OnHeartTimeCountComplete() {
  if (!heart_ || GameManager::HeartCount() >= kMaxHeartCount) return;
  CreditElapsed(false);
}

void TimeCounter::Counter() {
  for (auto& m : countDownList) {
    if (m.countValue <= 0) continue;
    if (&m == heart_) {
      // From the stored due time, so a suspended game catches up at once.
      const double left = ToUtcSeconds(GameManager::dataSave().timeAddHeart) - Now();
      if (left > m.startCountValue) {
        CreditElapsed(false);  // the clock was set back while running
      } else {
        m.countValue = SecondsLeft(left, m.startCountValue);
      }
    } else {
      m.countValue -= 1;
    }
    if (m.countValue <= 0) {
      m.countValue = 0;
      m.onCountComplete.Invoke();
    }
    m.onCounter.Invoke();
  }
}

void TimeCounter::OnApplicationFocus(bool focused) {
  if (!focused || !heart_ || !subscribed_) return;
  if (GameManager::HeartCount() < kMaxHeartCount) CreditElapsed(false);
  heart_->onCounter.Invoke();
}

void TimeCounter::StartNewCount() {
  if (heart_ && subscribed_) heart_->onStartNewCount.Invoke();
  else StartNewHeartTimeCount();
}

void TimeCounter::StopCount() {
  if (!heart_) return;
  heart_->countValue = 0;
  heart_->onCounter.Invoke();
}
