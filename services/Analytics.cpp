/*
 * Turns game progress calls into named events and hands them to a transport. Awake supplies a JSON
 * lines transport if none was given, Init registers the unit for its world, and each reporting
 * method builds its parameters and passes them to Send. Awake has to run before any event, as Send
 * uses the transport unchecked.
 */
#include "services/Analytics.h"

#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "services/ServiceHub.h"

namespace {
AnalyticsParam Int(const char* name, int v) { return {name, std::int64_t{v}}; }
// Copies the text, because the event may be kept longer than the caller's view stays valid.
AnalyticsParam Text(const char* name, std::string_view v) { return {name, std::string(v)}; }
}  // namespace

Analytics::Analytics(std::unique_ptr<AnalyticsTransport> transport) : transport_(std::move(transport)) {}

Analytics::~Analytics() {
  if (registeredWorld_) AnalyticsEvents::Unregister(registeredWorld_, this);
}

void Analytics::Awake() {
  if (!transport_) transport_ = std::make_unique<JsonLinesAnalytics>(world().dataDir());
}

void Analytics::Init() {
  // Events are reported from here on for this world, started or not.
  registeredWorld_ = &world();
  AnalyticsEvents::Register(registeredWorld_, this);
  analyticsInitialized = false;
  ServiceHub* h = hub();
  // Without a hub, or with its dependency missing, start-up is skipped but the unit stays
  // registered.
  if (h && h->haveDependency) InitializeAnalytics();
}

void Analytics::InitializeAnalytics() {
  // The steps run in order and stop at the first refusal, leaving analyticsInitialized false.
  if (!transport_->SetAnalyticsCollectionEnabled(true) ||
      !transport_->SetUserProperty(kSignUpMethodProperty, kSignUpMethod) || !transport_->SetUserId(kUserId)) {
    eng::LogWarning("Analytics: the service could not be started");
    return;
  }
  analyticsInitialized = true;
}

void Analytics::Send(std::string name, std::vector<AnalyticsParam> params) {
  // The event is stamped with wall clock time here, so pausing the game does not affect it.
  AnalyticsEvent e{std::move(name), std::move(params), world().wallClock.Now()};
  transport_->LogEvent(e);
}

void Analytics::Level_Start(int level) { Send("Level_Start", {Int("Level", level)}); }
void Analytics::Level_Retry(int level) { Send("Level_Retry", {Int("Level", level)}); }
void Analytics::LevelComplete(int level, int moveRest) {
  // Parameter order is kept in the written line, so Move_Remain comes before Level.
  Send("Level_Complete", {Int("Move_Remain", moveRest), Int("Level", level)});
}
void Analytics::Level_Fail(int level, LevelFailType type) {
  if (type == LevelFailType::User_Exit) {
    eng::LogDebug("Analytics: a level left by the player is not reported");
    return;
  }
  Send("Level_Fail", {Text("Action", Name(type)), Int("Level", level)});
}
void Analytics::MoreMove(int level) { Send("More_Move", {Int("Level", level)}); }
void Analytics::MoreHeart(int level) { Send("More_Heart", {Int("Level", level)}); }
void Analytics::GetBooster(std::string_view screen, std::string_view itemName, int level) {
  Send("Get_Booster", {Text("Item_Name", itemName), Int("Level", level), Text("Screen", screen)});
}
void Analytics::UseBooster(std::string_view itemName, int level) {
  Send("Use_Booster", {Text("Item_Name", itemName), Int("Level", level)});
}
void Analytics::Rating(int level, int star) { Send("Rating", {Int("Level", level), Int("Star", star)}); }
