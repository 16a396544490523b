/*
 * Holds pending notifications, fires those that have come due on each Poll, and keeps the earliest
 * fire time in the preference store for the next run. Send, CancelAll and a Poll that fired
 * something rewrite that time through Store. The constructor reads it back into restored_ but
 * queues nothing, so the owner has to send the notification again.
 */
#include "services/NotificationService.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/World.h"

namespace {

// libnotify, loaded when present so the game neither needs it to build nor to run.
class LibNotify {
 public:
  static LibNotify& Get() {
    static LibNotify lib;
    return lib;
  }
  bool Show(const std::string& title, const std::string& text, const std::string& icon) {
    if (!show_ || !init_) return false;
    // The library is initialised at the first notification; a failure is tried again at the next
    // one.
    if (!initialised_) initialised_ = init_("Burstwood") != 0;
    if (!initialised_) return false;
    void* n = new_(title.c_str(), text.c_str(), icon.c_str());
    if (!n) return false;
    const bool ok = show_(n, nullptr) != 0;
    // The new notification is a reference this code owns, so it is released whether or not showing
    // it worked.
    if (unref_) unref_(n);
    return ok;
  }

 private:
  LibNotify() {
    handle_ = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    init_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "notify_init"));
    new_ = reinterpret_cast<void* (*)(const char*, const char*, const char*)>(dlsym(handle_, "notify_notification_new"));
    show_ = reinterpret_cast<int (*)(void*, void**)>(dlsym(handle_, "notify_notification_show"));
    unref_ = reinterpret_cast<void (*)(void*)>(dlsym(handle_, "g_object_unref"));
    // Show tests only show_ and init_ up front, so a missing notify_notification_new is turned
    // into a missing show_.
    if (!new_) show_ = nullptr;
  }
  void* handle_ = nullptr;
  int (*init_)(const char*) = nullptr;
  void* (*new_)(const char*, const char*, const char*) = nullptr;
  int (*show_)(void*, void**) = nullptr;
  void (*unref_)(void*) = nullptr;
  bool initialised_ = false;
};

bool HaveSessionBus() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus && *bus) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // The error code overload keeps an unreadable directory from throwing; it counts as no bus.
  return run && *run && std::filesystem::exists(std::filesystem::path(run) / "bus", ec);
}

}  // namespace

DesktopNotifications::DesktopNotifications(eng::World& world) : world_(world) {
  auto& prefs = world_.prefs();
  if (!prefs.HasKey(kDuePref)) return;
  const std::string stored = prefs.GetString(kDuePref);
  char* end = nullptr;
  const double due = std::strtod(stored.c_str(), &end);
  // Rejects text without a leading number, where end has not moved, and text with a tail, such as
  // "12x".
  if (end == stored.c_str() || *end != '\0') {
    eng::LogWarning("Notifications: stored fire time is not a number; dropped");
    prefs.DeleteKey(kDuePref);
    return;
  }
  if (due > world_.wallClock.Now()) {
    restored_ = due;
  } else {
    prefs.DeleteKey(kDuePref);  // its moment passed while the game was closed
  }
}

void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
  // Registering an id again replaces its entry, so each id appears once.
  for (auto& c : channels_)
    if (c.id == channel.id) {
      c = channel;
      return;
    }
  channels_.push_back(channel);
}

void DesktopNotifications::Send(const LocalNotification& n) {
  pending_.push_back(n);
  Store();
}

void DesktopNotifications::CancelAll() {
  pending_.clear();
  // The restored time goes too, so a cancelled notification cannot be scheduled again from it.
  restored_.reset();
  Store();
}

void DesktopNotifications::Store() {
  auto& prefs = world_.prefs();
  // Zero means that no time has been found yet. Pending times of 500 and 300 store 300; an empty
  // list deletes the key.
  double first = 0;
  for (auto& n : pending_)
    if (first == 0 || n.fireTime < first) first = n.fireTime;
  if (first > 0) prefs.SetString(kDuePref, std::to_string(first));
  else prefs.DeleteKey(kDuePref);
}

void DesktopNotifications::Poll(double nowUtc) {
  bool fired = false;
  for (std::size_t i = 0; i < pending_.size();) {
    if (pending_[i].fireTime <= nowUtc) {
      Show(pending_[i]);
      shown_.push_back(pending_[i]);
      // Erasing moves the next entry into slot i, so the index advances only when nothing was
      // removed.
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
      fired = true;
    } else {
      ++i;
    }
  }
  if (fired) Store();
}

void DesktopNotifications::Show(const LocalNotification& n) {
  // The checks run from left to right, so a headless run never loads the library.
  if (!world_.headless() && HaveSessionBus() && LibNotify::Get().Show(n.title, n.text, n.largeIcon)) return;
  eng::Log("Notification [", n.channel, "] ", n.title, ": ", n.text);
}
