// Every text of a popup keeps inside its frame: each has a limit no wider than the button, ribbon
// band or panel it sits in (the screen for a text on the dim layer), so a longer text is drawn
// smaller instead of running out of it, at any window size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

const nlohmann::json* ComponentOf(const nlohmann::json& o, const char* type) {
  if (!o.contains("components")) return nullptr;
  for (const auto& c : o["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

struct Frame {
  std::string what;
  float width = 720;  // the screen
};

void CheckTexts(const nlohmann::json& o, const std::string& path, Frame frame, Frame parentImage,
                std::vector<std::string>& problems) {
  // A panel among the children frames its siblings.
  if (o.contains("children"))
    for (const auto& ch : o["children"])
      if (ch.value("name", "") == "Panel")
        if (const auto* img = ComponentOf(ch, "Image")) frame = {path + "/Panel", (*img)["size"][0].get<float>()};
  if (const auto* text = ComponentOf(o, "TextRenderer")) {
    const Frame& f = parentImage.what.empty() ? frame : parentImage;
    const float limit = text->value("maxWidth", 0.f);
    if (limit <= 0) problems.push_back(path + ": no width limit (frame " + f.what + ")");
    else if (limit > f.width) problems.push_back(path + ": limit " + std::to_string(limit) + " wider than " + f.what);
  }
  Frame mine;
  if (const auto* img = ComponentOf(o, "Image")) {
    float w = (*img)["size"][0].get<float>();
    // A ribbon's folded ends hold no text.
    if (img->value("sprite", "") == "ui_ribbon") w *= 0.7f;
    mine = {path, w};
  }
  if (o.contains("children"))
    for (const auto& ch : o["children"])
      CheckTexts(ch, path + "/" + ch.value("name", "?"), frame, mine, problems);
}

TEST(PopupTexts, EveryTextHasALimitWithinItsFrame) {
  int popups = 0;
  std::vector<std::string> problems;
  for (const auto& e : fs::directory_iterator(fs::path(BURSTWOOD_ASSETS_DIR) / "templates")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("Popup", 0) != 0 || name == "PopupManager.json") continue;
    ++popups;
    std::ifstream in(e.path());
    const nlohmann::json t = nlohmann::json::parse(in);
    // The popup's own full-screen dim layer is no frame.
    CheckTexts(t, t.value("name", name), Frame{"the screen", 720}, Frame{}, problems);
  }
  EXPECT_GE(popups, 10);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

}  // namespace
