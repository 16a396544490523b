/*
 * Schedules, cancels and fires the lives-full notification through a NotificationService, and
 * passes alerts to the platform. Awake supplies the desktop service when none was given, so it
 * must run before Init and Update, which use the service unchecked. Init registers this object for
 * the world's lives changes.
 */
#include "services/LocalNotifications.h"

#include "engine/Log.h"
#include "engine/World.h"

LocalNotifications::LocalNotifications(std::unique_ptr<NotificationService> service)
    : service_(std::move(service)) {}

LocalNotifications::~LocalNotifications() {
  // Without a finished Init there is no registration to undo.
  if (registeredWorld_) LivesFullNotification::Unregister(registeredWorld_, this);
}

void LocalNotifications::Awake() {
  if (!service_) service_ = std::make_unique<DesktopNotifications>(world());
}

void LocalNotifications::Init() {
  registeredWorld_ = &world();
  LivesFullNotification::Register(registeredWorld_, this);
  service_->RegisterChannel({kChannelId, kChannelName, NotificationImportance::High, kChannelDescription});
  // A notification kept from the last run that still lies ahead is scheduled again.
  if (auto* desktop = dynamic_cast<DesktopNotifications*>(service_.get()))
    if (auto due = desktop->restoredFireTime(); due && desktop->pending().empty())
      service_->Send({kTitle, kLivesFullText, kLargeIcon, kChannelId, *due});
}

void LocalNotifications::Update() { service_->Poll(world().wallClock.Now()); }

void LocalNotifications::SendLiveFullLocalNotification(double afterSeconds) {
  // The service expects an absolute time: a delay of 60 at wall clock 1000 is due at 1060.
  service_->Send({kTitle, kLivesFullText, kLargeIcon, kChannelId, world().wallClock.Now() + afterSeconds});
}

void LocalNotifications::CancelNotification() { service_->CancelAll(); }

void NativeDialog::ShowAlert(const std::string& message, const std::string& title) {
  eng::World* w = eng::World::current();
  if (!w) {
    eng::LogWarning("NativeDialog: no running game for the alert \"", title, "\"");
    return;
  }
  w->platform().ShowAlert(title, message);
}
