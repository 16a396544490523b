#pragma once
// The lives-full notification: cancelled and scheduled anew on every change of the lives count,
// so at most one is pending. Also the native alert dialog.
#include <memory>
#include <string>

#include "core/LivesHooks.h"
#include "services/NotificationService.h"
#include "services/ServiceUnit.h"

class LocalNotifications : public ServiceUnit, public LivesFullNotification {
 public:
  // The channel as players' devices already know it: a new id would be a second channel.
  static constexpr const char* kChannelId = "OrloGame";
  static constexpr const char* kChannelName = "Tazzle";
  static constexpr const char* kChannelDescription = "Chanel for Tazzle game.";
  static constexpr const char* kTitle = "Tazzle";
  static constexpr const char* kLivesFullText =
      "Your lives are full \u2764\uFE0F\u2764\uFE0F\u2764\uFE0F\u2764\uFE0F\u2764\uFE0F .It's time to continue.";
  static constexpr const char* kLargeIcon = "icon_0";

  explicit LocalNotifications(std::unique_ptr<NotificationService> service = nullptr);
  ~LocalNotifications() override;

  void Awake() override;
  void Init() override;
  void Update() override;

  // Schedules the lives notification `afterSeconds` of real time from now (wall clock, UTC).
  void SendLiveFullLocalNotification(double afterSeconds);
  void CancelNotification();

  // What the lives count calls on every change.
  void Cancel() override { CancelNotification(); }
  void Schedule(double seconds) override { SendLiveFullLocalNotification(seconds); }

  NotificationService* service() const { return service_.get(); }

 private:
  std::unique_ptr<NotificationService> service_;
  const eng::World* registeredWorld_ = nullptr;
};

// The native alert dialog with one button (the platform's message box; logged headless).
namespace NativeDialog {
inline constexpr const char* kAdsMessage = "Sorry, We need ads to feed our team.We are all free .";
inline constexpr const char* kAdsTitle = "Prompt";
inline constexpr const char* kAdsButton = "Yes";
void ShowAlert(const std::string& message, const std::string& title);
// The level popup's ads button.
inline void ShowAdsAlert() { ShowAlert(kAdsMessage, kAdsTitle); }
}  // namespace NativeDialog
