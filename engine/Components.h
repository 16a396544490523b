#pragma once
// Built-in components: what the engine draws and hit-tests. They hold data; the world draws them.
//
// Space: an object below a Canvas is in screen space, in logical pixels of the 720 x 1280 portrait
// screen with the origin at the screen centre and y up. Everything else is in world units (one
// board cell is one unit), seen through the world camera.
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace eng {

// Helpers for Configure: a field that is present and of the right type is read; a field of the
// wrong type is ignored with a log line; an absent one leaves the value. Colours are [r, g, b(, a)]
// in 0..1 or "#rrggbb(aa)"; vectors are [x, y(, z)].
void ReadField(const nlohmann::json& f, const char* key, float& v);
void ReadField(const nlohmann::json& f, const char* key, int& v);
void ReadField(const nlohmann::json& f, const char* key, bool& v);
void ReadField(const nlohmann::json& f, const char* key, std::string& v);
void ReadField(const nlohmann::json& f, const char* key, Vec2& v);
void ReadField(const nlohmann::json& f, const char* key, Vec3& v);
void ReadField(const nlohmann::json& f, const char* key, Color& v);
bool ParseColor(const nlohmann::json& value, Color& out);

// Sorting layers are looked up by name in the world's list (authored, assets/engine/layers.json).
class SortingInfo {
 public:
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
};

class SpriteRenderer : public Component, public SortingInfo {
 public:
  SpriteRenderer() : Component(DrawRole::Sprite) {}
  std::string sprite;          // atlas name (file name of the SVG without extension)
  Color color = Color::White();
  Vec2 size{1, 1};             // drawn size at scale 1 (world units, or pixels under a canvas)
  bool flipX = false, flipY = false;
  bool enabled = true;
  void Configure(const nlohmann::json& f) override;
};

enum class TextAlign { Left, Center, Right };

class TextRenderer : public Component, public SortingInfo {
 public:
  TextRenderer() : Component(DrawRole::Text) {}
  std::string text;
  float fontSize = 0.5f;       // height of a line (world units, or pixels under a canvas)
  Color color = Color::White();
  Color outlineColor{0, 0, 0, 0};
  TextAlign align = TextAlign::Center;
  bool bold = true;
  bool enabled = true;
  // The widest its line may be, in the units of fontSize (0: no limit). A longer text (another
  // language, a bigger number) is drawn smaller to fit its frame instead of running out of it.
  float maxWidth = 0;
  void Configure(const nlohmann::json& f) override;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// A user-interface image; also the hit area of a Button on the same object.
class Image : public Component {
 public:
  Image() : Component(DrawRole::Image) {}
  std::string sprite;  // empty: a plain rectangle of `color`
  Color color = Color::White();
  Vec2 size{100, 100};
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;
  bool raycastTarget = true;  // counts for "is the pointer over the user interface"
  bool enabled = true;
  float cornerRadius = 0;     // for plain rectangles, in the same units as size
  void Configure(const nlohmann::json& f) override;
};

// Marks a screen-space subtree; canvases draw over the world, in their sortingOrder.
class Canvas : public Component {
 public:
  Canvas() : Component(DrawRole::Canvas) {}
  int sortingOrder = 0;
  void Configure(const nlohmann::json& f) override;
};

// A pressable user-interface element. The hit area is the Image of the same object (or `size`).
class Button : public Component {
 public:
  Event<> onClick;
  bool interactable = true;
  Vec2 size{0, 0};  // used when the object has no Image
  void Configure(const nlohmann::json& f) override;
};

// World-space hit area for ray hits against objects (cells, map buttons).
class BoxCollider : public Component {
 public:
  Vec2 size{1, 1};
  Vec2 offset{};
  bool enabled = true;
  void Configure(const nlohmann::json& f) override;
};

class LineRenderer : public Component, public SortingInfo {
 public:
  LineRenderer() : Component(DrawRole::Line) {}
  std::vector<Vec3> points;  // local to the object
  float width = 0.05f;
  Color color = Color::White();
  bool loop = false;
  bool enabled = true;
  void Configure(const nlohmann::json& f) override;
};

// A small particle burst: sprites thrown out from the object, pulled by gravity, fading out.
class ParticleBurst : public Component, public SortingInfo {
 public:
  ParticleBurst() : Component(DrawRole::Particles) {}
  std::string sprite;
  Color color = Color::White();
  int count = 12;
  float speedMin = 2, speedMax = 5;
  float lifetime = 0.6f;
  float size = 0.25f;
  float gravity = -8;
  bool playOnSpawn = true;
  void Configure(const nlohmann::json& f) override;

  void Play();  // adds a burst at the object's position (appends to one still playing)
  bool isPlaying() const { return !particles.empty(); }
  void StepParticles(float dt);  // called by the world each frame while the object is active

  struct Particle {
    Vec3 position, velocity;
    float age, rotation, spin;
  };
  std::vector<Particle> particles;  // world positions
};

}  // namespace eng
