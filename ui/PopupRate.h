#pragma once
// The rating popup: one to five stars; five open the store page, fewer just close. It also
// offers a feedback mail. Addresses are built from settings and checked: only https: for the
// store page, only mailto: with an address of plain characters for the mail, opened through the
// platform (never a shell).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Components.h"
#include "engine/GameObject.h"

class PopupRate : public eng::Behaviour {
 public:
  static constexpr float kHideTime = 0.3f;
  static constexpr const char* kSubject = "FEEDBACK";

  std::vector<eng::Button*> listStars;  // from the first star
  eng::Color black{1, 1, 1, 0.1f};      // an unselected star
  eng::Color white{1, 1, 1, 1};         // a selected star
  int rateStar = 0;
  eng::Button* bOk = nullptr;

  void Awake() override;
  void OnEnable() override;

  void OnClickStar(int id);
  void OK();
  void NotNow();
  void Never();
  void SendMail();
  void OpenUrl();

  // The platform's standard escaping (spaces become "+"), then every "+" written "%20".
  static std::string MyEscapeURL(std::string_view text);
  static std::string FeedbackBody(std::string_view model, std::string_view os);
  // nullopt (with a log line) when the settings are missing or not usable.
  static std::optional<std::string> MailAddress(std::string_view supportEmail, std::string_view model,
                                                std::string_view os);
  static std::optional<std::string> StoreAddress(std::string_view prefix, std::string_view appIdentifier);

 private:
  eng::Image* StarImage(int i) const;
};
