/*
 * Connects the game's lives count to a NotificationService: Init registers this object as the
 * receiver of lives changes, and Update gives the service the wall clock so that due notifications
 * fire. Awake has to come first, as it fills in a desktop service when the constructor received
 * none.
 */
#include "services/OrloLocalNotifycation.h"

#include "engine/Log.h"
#include "engine/World.h"

OrloLocalNotifycation::OrloLocalNotifycation(std::unique_ptr<NotificationService> service)
    : service_(std::move(service)) {}

OrloLocalNotifycation::~OrloLocalNotifycation() {
  // registeredWorld_ stays null until Init, so an object that never got that far skips this.
  if (registeredWorld_) LivesFullNotification::Unregister(registeredWorld_, this);
}

void OrloLocalNotifycation::Awake() {
  if (!service_) service_ = std::make_unique<DesktopNotifications>(world());
}

void OrloLocalNotifycation::Init() {
  registeredWorld_ = &world();
  LivesFullNotification::Register(registeredWorld_, this);
  service_->RegisterChannel({kChannelId, kChannelName, NotificationImportance::High, kChannelDescription});
  // A notification kept from the last run that still lies ahead is scheduled again.
  if (auto* desktop = dynamic_cast<DesktopNotifications*>(service_.get()))
    if (auto due = desktop->restoredFireTime(); due && desktop->pending().empty())
      service_->Send({kTitle, kLivesFullText, kLargeIcon, kChannelId, *due});
}

void OrloLocalNotifycation::Update() { service_->Poll(world().wallClock.Now()); }

void OrloLocalNotifycation::SendLiveFullLocalNotification(double afterSeconds) {
  // Turns the delay into a wall clock time: 90 seconds from 2000 gives 2090.
  service_->Send({kTitle, kLivesFullText, kLargeIcon, kChannelId, world().wallClock.Now() + afterSeconds});
}

void OrloLocalNotifycation::CancelNotification() { service_->CancelAll(); }

void NativeDialog::ShowAlert(const std::string& message, const std::string& title) {
  eng::World* w = eng::World::current();
  // An alert needs a current world for its platform; without one it is only logged.
  if (!w) {
    eng::LogWarning("NativeDialog: no running game for the alert \"", title, "\"");
    return;
  }
  w->platform().ShowAlert(title, message);
}
