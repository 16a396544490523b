#pragma once
// Local notifications: a channel, notifications with a fire time, cancel all. The desktop
// implementation keeps the pending notification (its fire time also in the preference store, so
// a restart finds it), and when it is due while the game runs, shows it through libnotify if a
// desktop session bus exists, or writes it to the log otherwise. No command is ever run.
#include <optional>
#include <string>
#include <vector>

namespace eng {
class World;
}

enum class NotificationImportance { Low, Default, High };

struct NotificationChannel {
  std::string id, name;
  NotificationImportance importance = NotificationImportance::Default;
  std::string description;
};

struct LocalNotification {
  std::string title, text, largeIcon, channel;
  double fireTime = 0;  // UTC seconds
};

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  virtual void Send(const LocalNotification& n) = 0;
  virtual void CancelAll() = 0;
  // Called every frame with the wall clock (a scheduler that runs in the game fires here).
  virtual void Poll(double /*nowUtc*/) {}
};

class DesktopNotifications : public NotificationService {
 public:
  static constexpr const char* kDuePref = "LiveFullNotificationTime";

  explicit DesktopNotifications(eng::World& world);
  void RegisterChannel(const NotificationChannel& channel) override;
  void Send(const LocalNotification& n) override;
  void CancelAll() override;
  void Poll(double nowUtc) override;

  const std::vector<NotificationChannel>& channels() const { return channels_; }
  const std::vector<LocalNotification>& pending() const { return pending_; }
  const std::vector<LocalNotification>& shown() const { return shown_; }
  // The stored fire time found at start-up, if it still lay ahead.
  std::optional<double> restoredFireTime() const { return restored_; }

 private:
  void Store();
  void Show(const LocalNotification& n);
  eng::World& world_;
  std::vector<NotificationChannel> channels_;
  std::vector<LocalNotification> pending_, shown_;
  std::optional<double> restored_;
};
