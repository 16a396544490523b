/*
 * Fills the built-in components from JSON template fields and runs the particles of a burst. Each
 * Configure passes its members to the ReadField overloads, which look the key up through Field and
 * write only when the value has the right form. A missing key therefore keeps the member's current
 * value silently, while a wrong type keeps it and logs a warning. Particles are created by Play
 * and then moved, aged and removed by StepParticles.
 */
#include "engine/Components.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"

namespace eng {

namespace {

// Only logs; callers leave the member untouched, so one bad field does not stop the rest of the
// component from loading.
void WrongType(const char* key, const char* want) {
  LogWarning("Template field '", key, "' is not ", want, "; ignored");
}

// The pointer refers into `f` and is valid only while that JSON value lives unchanged. Null covers
// both a missing key and a template value that is not an object.
const nlohmann::json* Field(const nlohmann::json& f, const char* key) {
  if (!f.is_object()) return nullptr;
  auto it = f.find(key);
  return it == f.end() ? nullptr : &*it;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts two keys for the layer name. sortingLayer is read second, so it wins when both are
// present.
void ReadSorting(const nlohmann::json& f, SortingInfo& s) {
  ReadField(f, "sortingLayerName", s.sortingLayerName);
  ReadField(f, "sortingLayer", s.sortingLayerName);
  ReadField(f, "sortingOrder", s.sortingOrder);
}

// An enumeration given by name (case-insensitive) or by its number.
template <class E, std::size_t N>
void ReadEnum(const nlohmann::json& f, const char* key, E& v, const char* const (&names)[N]) {
  // An entry's index in `names` becomes the enum value, so the table must follow the enumeration's
  // numeric order. Its entries must be lower case, because only the JSON text is lowered before
  // the comparison.
  const nlohmann::json* j = Field(f, key);
  if (!j) return;
  if (j->is_number_integer()) {
    const int i = j->get<int>();
    if (i >= 0 && i < static_cast<int>(N)) v = static_cast<E>(i);
    else WrongType(key, "a known value");
    return;
  }
  if (j->is_string()) {
    std::string s = j->get<std::string>();
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t i = 0; i < N; ++i)
      if (s == names[i]) {
        v = static_cast<E>(i);
        return;
      }
  }
  WrongType(key, "a known value");
}

}  // namespace

// --- Field readers ---

void ReadField(const nlohmann::json& f, const char* key, float& v) {
  if (const auto* j = Field(f, key)) {
    if (j->is_number()) v = j->get<float>();
    else WrongType(key, "a number");
  }
}

void ReadField(const nlohmann::json& f, const char* key, int& v) {
  if (const auto* j = Field(f, key)) {
    // Takes JSON integers only: 3 is read, while 3.0 is a floating-point value and gets the
    // warning.
    if (j->is_number_integer()) v = j->get<int>();
    else WrongType(key, "a whole number");
  }
}

void ReadField(const nlohmann::json& f, const char* key, bool& v) {
  if (const auto* j = Field(f, key)) {
    if (j->is_boolean()) v = j->get<bool>();
    else WrongType(key, "true or false");
  }
}

void ReadField(const nlohmann::json& f, const char* key, std::string& v) {
  if (const auto* j = Field(f, key)) {
    if (j->is_string()) v = j->get_ref<const std::string&>();  // into v's buffer: a reused copy keeps it
    else WrongType(key, "a text");
  }
}

// A single number fills both axes, so 2 reads as {2, 2}.
void ReadField(const nlohmann::json& f, const char* key, Vec2& v) {
  if (const auto* j = Field(f, key)) {
    if (j->is_array() && j->size() == 2 && (*j)[0].is_number() && (*j)[1].is_number())
      v = {(*j)[0].get<float>(), (*j)[1].get<float>()};
    else if (j->is_number())
      v = {j->get<float>(), j->get<float>()};
    else WrongType(key, "[x, y]");
  }
}

void ReadField(const nlohmann::json& f, const char* key, Vec3& v) {
  if (const auto* j = Field(f, key)) {
    // The array test comes first, so the element checks run only on a list of two or three
    // entries. With two, z becomes 0 rather than keeping its old value.
    const bool ok = j->is_array() && (j->size() == 2 || j->size() == 3) &&
                    std::all_of(j->begin(), j->end(), [](const nlohmann::json& e) { return e.is_number(); });
    if (ok) v = {(*j)[0].get<float>(), (*j)[1].get<float>(), j->size() == 3 ? (*j)[2].get<float>() : 0.0f};
    else WrongType(key, "[x, y(, z)]");
  }
}

// Accepts a list of three or four numbers, clamped to 0..1, or "#RRGGBB" with optional alpha
// digits. Alpha is 1 when left out. `out` is written only on success, so a failure halfway through
// leaves it as it was.
bool ParseColor(const nlohmann::json& value, Color& out) {
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_number()) return false;
      c[i] = std::clamp(value[i].get<float>(), 0.0f, 1.0f);
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (value.is_string()) {
    const std::string s = value.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float c[4] = {1, 1, 1, 1};
    // Each pass reads the two digits after '#' at 1 + 2i: three passes for 7 characters, four for
    // 9. "#FF8000" gives 255/255 = 1, 128/255 = about 0.502, and 0.
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      const int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
      if (hi < 0 || lo < 0) return false;
      c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  return false;
}

void ReadField(const nlohmann::json& f, const char* key, Color& v) {
  if (const auto* j = Field(f, key)) {
    Color c;
    if (ParseColor(*j, c)) v = c;
    else WrongType(key, "a colour");
  }
}

// --- Built-in components ---

void SpriteRenderer::Configure(const nlohmann::json& f) {
  ReadField(f, "sprite", sprite);
  ReadField(f, "color", color);
  ReadField(f, "size", size);
  ReadField(f, "flipX", flipX);
  ReadField(f, "flipY", flipY);
  ReadField(f, "enabled", enabled);
  ReadSorting(f, *this);
}

void TextRenderer::Configure(const nlohmann::json& f) {
  // Listed in the order of the align values, since ReadEnum casts the index.
  static const char* const kAlign[] = {"left", "center", "right"};
  ReadField(f, "text", text);
  ReadField(f, "fontSize", fontSize);
  ReadField(f, "color", color);
  ReadField(f, "outlineColor", outlineColor);
  ReadEnum(f, "align", align, kAlign);
  ReadField(f, "bold", bold);
  ReadField(f, "enabled", enabled);
  ReadField(f, "maxWidth", maxWidth);
  ReadSorting(f, *this);
}

void Image::Configure(const nlohmann::json& f) {
  static const char* const kFill[] = {"none", "horizontal", "vertical", "radial360"};
  ReadField(f, "sprite", sprite);
  ReadField(f, "color", color);
  ReadField(f, "size", size);
  ReadEnum(f, "fillMethod", fillMethod, kFill);
  ReadField(f, "fillAmount", fillAmount);
  // Runs even when the key is absent, so the member ends within 0..1 either way; an authored 1.5
  // becomes 1.
  fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
  ReadField(f, "raycastTarget", raycastTarget);
  ReadField(f, "enabled", enabled);
  ReadField(f, "cornerRadius", cornerRadius);
}

void Canvas::Configure(const nlohmann::json& f) { ReadField(f, "sortingOrder", sortingOrder); }

void Button::Configure(const nlohmann::json& f) {
  ReadField(f, "interactable", interactable);
  ReadField(f, "size", size);
}

void BoxCollider::Configure(const nlohmann::json& f) {
  ReadField(f, "size", size);
  ReadField(f, "offset", offset);
  ReadField(f, "enabled", enabled);
}

void LineRenderer::Configure(const nlohmann::json& f) {
  if (const auto* j = Field(f, "points")) {
    // Points are gathered in a local list and moved in only if every one is valid. The first bad
    // point ends the loop and the component keeps its previous line; an empty list is valid and
    // clears it.
    std::vector<Vec3> pts;
    bool ok = j->is_array();
    for (std::size_t i = 0; ok && i < j->size(); ++i) {
      const auto& p = (*j)[i];
      ok = p.is_array() && (p.size() == 2 || p.size() == 3) &&
           std::all_of(p.begin(), p.end(), [](const nlohmann::json& e) { return e.is_number(); });
      if (ok) pts.push_back({p[0].get<float>(), p[1].get<float>(), p.size() == 3 ? p[2].get<float>() : 0.0f});
    }
    if (ok) points = std::move(pts);
    else WrongType("points", "a list of [x, y(, z)]");
  }
  ReadField(f, "width", width);
  ReadField(f, "color", color);
  ReadField(f, "loop", loop);
  ReadField(f, "enabled", enabled);
  ReadSorting(f, *this);
}

void ParticleBurst::Configure(const nlohmann::json& f) {
  ReadField(f, "sprite", sprite);
  ReadField(f, "color", color);
  ReadField(f, "count", count);
  ReadField(f, "speedMin", speedMin);
  ReadField(f, "speedMax", speedMax);
  ReadField(f, "lifetime", lifetime);
  ReadField(f, "size", size);
  ReadField(f, "gravity", gravity);
  ReadField(f, "playOnSpawn", playOnSpawn);
  ReadSorting(f, *this);
  // Bounds the number of particles one Play can add.
  count = std::clamp(count, 0, 500);
}

// Adds a burst at the object's current position; particles still alive from an earlier Play stay
// in the list. It does nothing without a game object, which supplies the origin, or with a
// lifetime of 0 or less, since StepParticles would remove such particles on its first step.
void ParticleBurst::Play() {
  if (!gameObject || lifetime <= 0) return;
  Random& rng = world().effectsRandom();
  const Vec3 origin = gameObject->position();
  // Clamped again for a count that did not come through Configure: a negative one would turn into
  // a huge size in the reserve below.
  const int n = std::clamp(count, 0, 500);
  particles.reserve(particles.size() + static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float angle = rng.Range(0.0f, 2 * std::numbers::pi_v<float>);
    // Ordering the two limits lets them be given either way round.
    const float speed = rng.Range(std::min(speedMin, speedMax), std::max(speedMin, speedMax));
    Particle p;
    p.position = origin;
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed, 0};
    p.age = 0;
    p.rotation = rng.Range(0.0f, 360.0f);
    p.spin = rng.Range(-360.0f, 360.0f);
    particles.push_back(p);
  }
}

// Velocity changes before position, so gravity already acts within the same step. From rest with
// gravity -10 and dt 0.1, velocity.y becomes -1 and the particle moves by -0.1. Gravity is added,
// so a negative value pulls down.
void ParticleBurst::StepParticles(float dt) {
  for (Particle& p : particles) {
    p.age += dt;
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  // Removal waits until the loop is done, as erasing inside it would invalidate the iteration. A
  // particle goes once its age reaches the lifetime exactly; changing lifetime also affects
  // particles already flying.
  std::erase_if(particles, [this](const Particle& p) { return p.age >= lifetime; });
}

}  // namespace eng
