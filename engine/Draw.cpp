#include "engine/Draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Components.h"
#include "engine/Skeleton.h"
#include "engine/World.h"

namespace eng {

// --- Camera ---

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
  const float u = UnitsPerPixel();
  return {position.x + (screen.x - kLogicalWidth / 2) * u, position.y + (screen.y - kLogicalHeight / 2) * u};
}

Vec2 Camera::WorldToScreen(Vec2 world) const {
  const float u = UnitsPerPixel();
  return {(world.x - position.x) / u + kLogicalWidth / 2, (world.y - position.y) / u + kLogicalHeight / 2};
}

float Renderer::TextWidth(const std::string& text, float lineHeight, bool bold) const {
  // Headless estimate: a glyph is about 0.55 of the line height; counts code points, not bytes.
  std::size_t glyphs = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++glyphs;
  return static_cast<float>(glyphs) * lineHeight * (bold ? 0.58f : 0.55f);
}

namespace {

struct Xf {
  Vec3 pos{};
  Vec3 scale{1, 1, 1};
  float rot = 0;
};

Vec3 Rotate(Vec3 v, float degrees) {
  if (degrees == 0) return v;
  const float r = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

Vec3 Mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

Xf Child(const Xf& p, const GameObject* g) {
  Xf x;
  x.pos = p.pos + Rotate(Mul(p.scale, g->localPosition), p.rot);
  x.scale = Mul(p.scale, g->localScale);
  x.rot = p.rot + g->localRotation;
  return x;
}

Vec3 Apply(const Xf& x, Vec3 local) { return x.pos + Rotate(Mul(x.scale, local), x.rot); }

// Where an object is drawn: its space (a canvas starts screen space, its own transform counting
// from the screen centre; the canvas's ancestors do not move it) and its transform there.
struct Place {
  Xf xf;
  bool screen = false;
  int canvasOrder = 0;
};

const Canvas* CanvasOf(const GameObject* go) {
  for (const auto& c : go->components())
    if (c->drawRole() == Component::DrawRole::Canvas) return static_cast<const Canvas*>(c.get());
  return nullptr;
}

// Walks the active tree in drawing (tree) order.
template <class F>
void Walk(const GameObject* go, const Place& parent, F& f) {
  if (!go->activeSelf() || go->isDestroyed()) return;
  Place here;
  if (const Canvas* c = CanvasOf(go)) {
    here.xf = Child(Xf{}, go);
    here.screen = true;
    here.canvasOrder = c->sortingOrder;
  } else {
    here.xf = Child(parent.xf, go);
    here.screen = parent.screen;
    here.canvasOrder = parent.canvasOrder;
  }
  f(go, here);
  for (const GameObject* ch : go->children()) Walk(ch, here, f);
}

// The place of one object, computed up its parents.
Place PlaceOf(const GameObject* go) {
  std::vector<const GameObject*> chain;
  for (const GameObject* g = go; g; g = g->parent()) {
    chain.push_back(g);
    if (CanvasOf(g)) break;
  }
  Place p;
  const GameObject* top = chain.back();
  if (const Canvas* c = CanvasOf(top)) {
    p.screen = true;
    p.canvasOrder = c->sortingOrder;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p.xf = Child(p.xf, *it);
  return p;
}

Vec2 AbsScale(const Xf& x) { return {std::fabs(x.scale.x), std::fabs(x.scale.y)}; }

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The user-interface hit size of an object: its Image, else its Button's size.
bool HitSize(const GameObject* go, Vec2& size, bool& isTarget) {
  const Image* img = go->GetComponent<Image>();
  const Button* btn = go->GetComponent<Button>();
  isTarget = false;
  if (img && img->enabled) {
    size = img->size;
    isTarget = img->raycastTarget;
    return true;
  }
  if (btn) {
    size = btn->size;
    isTarget = btn->interactable && (size.x > 0 && size.y > 0);
    return true;
  }
  return false;
}

Rect RectOf(const World& world, const Place& p, Vec2 size) {
  const Vec2 s = AbsScale(p.xf);
  float w = size.x * s.x, h = size.y * s.y;
  Vec2 c{p.xf.pos.x + kLogicalWidth / 2, p.xf.pos.y + kLogicalHeight / 2};
  if (!p.screen) {
    c = world.camera.WorldToScreen(p.xf.pos.xy());
    const float u = world.camera.UnitsPerPixel();
    w /= u;
    h /= u;
  }
  return {c.x - w / 2, c.y - h / 2, w, h};
}

}  // namespace

// --- Draw list ---

namespace {

// How far past the screen's edge an item may reach and still be left out: filtering and the
// rounding of the renderer stay within it (logical pixels).
constexpr float kCullMarginPixels = 4;

}  // namespace

void SetSpriteName(std::string& to, const std::string& from) {
  if (from.size() > to.capacity()) to.reserve(std::max(kDrawNameCapacity, from.size()));
  to = from;
}

void CopyDrawItem(const DrawItem& from, DrawItem& to) {
  if (from.sprite.size() > to.sprite.capacity()) to.sprite.reserve(std::max(kDrawNameCapacity, from.sprite.size()));
  to = from;
}

void ResizeDrawList(std::vector<DrawItem>& list, std::size_t n) {
  // The names of the slots a shorter list drops wait here for the slots of a longer one (one
  // store per thread: worlds may run side by side).
  thread_local std::vector<std::string> spare;
  for (std::size_t i = n; i < list.size(); ++i)
    if (list[i].sprite.capacity() >= kDrawNameCapacity) spare.push_back(std::move(list[i].sprite));
  const std::size_t had = list.size();
  list.resize(n);
  for (std::size_t i = had; i < n && !spare.empty(); ++i) {
    list[i].sprite.swap(spare.back());
    spare.pop_back();
  }
}

void CopyDrawList(const std::vector<DrawItem>& from, std::vector<DrawItem>& to) {
  ResizeDrawList(to, from.size());
  for (std::size_t i = 0; i < from.size(); ++i) CopyDrawItem(from[i], to[i]);
}

namespace {

// The next slot of the list: an item of the last frame is reused (its strings and points keep
// their buffers), so a steady frame allocates nothing.
DrawItem& NextItem(std::vector<DrawItem>& out, std::size_t& n) {
  if (n == out.size()) {
    out.emplace_back();
    return out[n++];
  }
  DrawItem& d = out[n++];
  std::string sprite, text;
  std::vector<Vec3> points;
  sprite.swap(d.sprite);
  text.swap(d.text);
  points.swap(d.points);
  d = DrawItem{};
  sprite.clear();
  text.clear();
  points.clear();
  d.sprite.swap(sprite);
  d.text.swap(text);
  d.points.swap(points);
  return d;
}

}  // namespace

void CollectDrawList(World& world, std::vector<DrawItem>& out) {
  std::size_t n = 0;
  unsigned seq = 0;
  // Kept from frame to frame (one set per thread: worlds may run side by side). The items are
  // collected in tree order and copied out in drawing order, so each slot of `out` keeps holding
  // much the same item, and its strings their buffers.
  thread_local std::vector<SkeletonAnimation::PartPose> parts;
  thread_local std::vector<DrawItem> walked;
  thread_local std::vector<unsigned> drawOrder;
  auto base = [&](const Place& p, DrawKind kind) -> DrawItem& {
    DrawItem& d = NextItem(walked, n);
    d.kind = kind;
    d.screenSpace = p.screen;
    d.canvasOrder = p.canvasOrder;
    d.seq = seq++;
    d.position = p.xf.pos;
    d.rotation = p.xf.rot;
    return d;
  };
  auto sorting = [&](DrawItem& d, const SortingInfo& s) {
    d.layer = world.SortingLayerIndex(s.sortingLayerName);
    d.order = s.sortingOrder;
  };
  // What the screen shows, in each space, a little wider for filtering: items wholly outside
  // it are left out of the list (the map holds far more than one screen of buttons and stones).
  const float upp = world.camera.UnitsPerPixel();
  const float reach = kCullMarginPixels * upp;
  const Rect worldView{world.camera.position.x - kLogicalWidth / 2 * upp - reach,
                       world.camera.position.y - kLogicalHeight / 2 * upp - reach,
                       kLogicalWidth * upp + 2 * reach, kLogicalHeight * upp + 2 * reach};
  const Rect screenView{-kLogicalWidth / 2 - kCullMarginPixels, -kLogicalHeight / 2 - kCullMarginPixels,
                        kLogicalWidth + 2 * kCullMarginPixels, kLogicalHeight + 2 * kCullMarginPixels};
  // Whether a disc around `centre` (which holds the item however it is turned) touches the view.
  auto seen = [&](const Place& p, Vec3 centre, float radius) {
    const Rect& v = p.screen ? screenView : worldView;
    return centre.x + radius >= v.x && centre.x - radius <= v.x + v.w && centre.y + radius >= v.y &&
           centre.y - radius <= v.y + v.h;
  };
  auto boxSeen = [&](const Place& p, Vec3 centre, Vec2 size) {
    return seen(p, centre, 0.5f * std::hypot(size.x, size.y));
  };
  auto visit = [&](const GameObject* go, const Place& p) {
    const Vec2 s = AbsScale(p.xf);
    const bool flipX = p.xf.scale.x < 0, flipY = p.xf.scale.y < 0;
    for (const auto& comp : go->components()) {
      const Component* c = comp.get();
      switch (c->drawRole()) {
        case Component::DrawRole::None:
        case Component::DrawRole::Canvas:
          break;
        case Component::DrawRole::Sprite: {
          auto* r = static_cast<const SpriteRenderer*>(c);
          if (!r->enabled) break;
          const Vec2 size{r->size.x * s.x, r->size.y * s.y};
          if (!boxSeen(p, p.xf.pos, size)) break;
          DrawItem& d = base(p, r->sprite.empty() ? DrawKind::Rect : DrawKind::Sprite);
          sorting(d, *r);
          SetSpriteName(d.sprite, r->sprite);
          d.size = size;
          d.color = r->color;
          d.flipX = r->flipX != flipX;
          d.flipY = r->flipY != flipY;
          break;
        }
        case Component::DrawRole::Image: {
          auto* img = static_cast<const Image*>(c);
          if (!img->enabled) break;
          const Vec2 size{img->size.x * s.x, img->size.y * s.y};
          if (!boxSeen(p, p.xf.pos, size)) break;
          DrawItem& d = base(p, img->sprite.empty() ? DrawKind::Rect : DrawKind::Sprite);
          SetSpriteName(d.sprite, img->sprite);
          d.size = size;
          d.color = img->color;
          d.flipX = flipX;
          d.flipY = flipY;
          d.fillMethod = static_cast<int>(img->fillMethod);
          d.fillAmount = img->fillAmount;
          d.cornerRadius = img->cornerRadius * std::min(s.x, s.y);
          break;
        }
        case Component::DrawRole::Text: {
          auto* t = static_cast<const TextRenderer*>(c);
          if (!t->enabled || t->text.empty()) break;
          // Not measured here: no glyph is wider than one and a half line heights, nor a block of
          // lines taller than that per byte, and the anchor may be either end.
          const float line = std::fabs(t->fontSize) * std::max(s.x, s.y);
          if (!seen(p, p.xf.pos, 1.5f * line * static_cast<float>(t->text.size() + 1))) break;
          DrawItem& d = base(p, DrawKind::Text);
          sorting(d, *t);
          d.text = t->text;
          d.size = {t->fontSize * s.x, t->fontSize * s.y};
          d.color = t->color;
          d.outline = t->outlineColor;
          d.align = static_cast<int>(t->align);
          d.bold = t->bold;
          if (t->maxWidth > 0) {
            d.maxWidth = t->maxWidth * std::fabs(s.x);
            const float wide = world.platform().renderer().TextWidth(d.text, std::fabs(d.size.y), d.bold);
            if (wide > d.maxWidth) d.size = d.size * (d.maxWidth / wide);
          }
          break;
        }
        case Component::DrawRole::Line: {
          auto* l = static_cast<const LineRenderer*>(c);
          if (!l->enabled || l->points.size() < 2) break;
          DrawItem& d = base(p, DrawKind::Line);
          sorting(d, *l);
          d.points.reserve(l->points.size());
          Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
          for (const Vec3& pt : l->points) {
            const Vec3 q = Apply(p.xf, pt);
            d.points.push_back(q);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
          }
          d.size = {l->width * s.x, l->width * s.y};
          d.color = l->color;
          d.loop = l->loop;
          const Vec3 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0};
          if (!boxSeen(p, mid, {hi.x - lo.x + std::fabs(d.size.x), hi.y - lo.y + std::fabs(d.size.x)})) {
            --n;  // the slot keeps its buffers for the next item
            --seq;
          }
          break;
        }
        case Component::DrawRole::Particles: {
          auto* pb = static_cast<const ParticleBurst*>(c);
          const Vec2 size{pb->size * s.x, pb->size * s.y};
          for (const auto& part : pb->particles) {
            if (!boxSeen(p, part.position, size)) continue;
            DrawItem& d = base(p, pb->sprite.empty() ? DrawKind::Rect : DrawKind::Sprite);
            sorting(d, *pb);
            SetSpriteName(d.sprite, pb->sprite);
            d.position = part.position;
            d.rotation = part.rotation;
            d.size = size;
            d.color = pb->color;
            d.color.a *= std::clamp(1 - part.age / std::max(1e-6f, pb->lifetime), 0.0f, 1.0f);
          }
          break;
        }
        case Component::DrawRole::Skeleton: {
          auto* sk = static_cast<const SkeletonAnimation*>(c);
          if (!sk->enabled) break;
          const std::size_t posed = sk->PoseInto(parts);  // in drawing order
          for (std::size_t pi = 0; pi < posed; ++pi) {
            const auto& part = parts[pi];
            if (part.sprite.empty()) continue;
            const Vec3 at = Apply(p.xf, part.offset * sk->scale);
            const Vec2 size{part.size.x * std::fabs(part.scale.x) * sk->scale * s.x,
                            part.size.y * std::fabs(part.scale.y) * sk->scale * s.y};
            if (!boxSeen(p, at, size)) continue;
            DrawItem& d = base(p, DrawKind::Sprite);
            sorting(d, *sk);
            SetSpriteName(d.sprite, part.sprite);
            d.position = at;
            d.rotation = p.xf.rot + part.rotation;
            d.size = size;
            d.flipX = (part.scale.x < 0) != flipX;
            d.flipY = (part.scale.y < 0) != flipY;
            d.color = Mul(part.color, sk->color);
          }
          break;
        }
      }
    }
  };
  for (const GameObject* top : world.root()->children()) Walk(top, Place{}, visit);

  // The world by layer, order, tree order; then the canvases by their order, in tree order.
  drawOrder.resize(n);
  for (std::size_t i = 0; i < n; ++i) drawOrder[i] = static_cast<unsigned>(i);
  std::sort(drawOrder.begin(), drawOrder.end(), [](unsigned ia, unsigned ib) {
    const DrawItem& a = walked[ia];
    const DrawItem& b = walked[ib];
    if (a.screenSpace != b.screenSpace) return !a.screenSpace;
    if (a.screenSpace) {
      if (a.canvasOrder != b.canvasOrder) return a.canvasOrder < b.canvasOrder;
      return a.seq < b.seq;
    }
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.seq < b.seq;
  });
  ResizeDrawList(out, n);
  for (std::size_t i = 0; i < n; ++i) CopyDrawItem(walked[drawOrder[i]], out[i]);
}

// --- Hit tests ---

GameObject* World::Raycast(Vec2 worldPoint, std::uint32_t layerMask) const {
  GameObject* best = nullptr;
  int bestLayer = 0, bestOrder = 0;
  auto visit = [&](const GameObject* go, const Place& p) {
    if (p.screen) return;
    const BoxCollider* box = go->GetComponent<BoxCollider>();
    if (!box || !box->enabled) return;
    if (go->layer < 0 || go->layer > 31 || ((1u << go->layer) & layerMask) == 0) return;
    const Vec3 centre = Apply(p.xf, Vec3(box->offset));
    const Vec2 s = AbsScale(p.xf);
    const float hw = box->size.x * s.x / 2, hh = box->size.y * s.y / 2;
    // The point in the collider's own axes, so a turned object is hit where it is drawn.
    const Vec3 d = Rotate(Vec3(worldPoint) - centre, -p.xf.rot);
    if (std::fabs(d.x) > hw || std::fabs(d.y) > hh) return;
    int layer = 0, order = 0;
    if (const SpriteRenderer* r = go->GetComponent<SpriteRenderer>()) {
      layer = SortingLayerIndex(r->sortingLayerName);
      order = r->sortingOrder;
    }
    const bool above = !best || layer > bestLayer || (layer == bestLayer && order > bestOrder) ||
                       (layer == bestLayer && order == bestOrder && go->instanceId() > best->instanceId());
    if (above) {
      best = const_cast<GameObject*>(go);
      bestLayer = layer;
      bestOrder = order;
    }
  };
  for (const GameObject* top : root_->children()) Walk(top, Place{}, visit);
  return best;
}

GameObject* World::UIHit(Vec2 screen) const {
  GameObject* best = nullptr;
  bool bestScreen = false;
  int bestCanvas = 0;
  auto visit = [&](const GameObject* go, const Place& p) {
    Vec2 size;
    bool target = false;
    if (!HitSize(go, size, target) || !target) return;
    if (!RectOf(*this, p, size).Contains(screen)) return;
    // Later in drawing order is on top: screen space over the world, then canvas order, then
    // tree order (the walk visits in tree order, so ties go to the later one).
    const bool above = !best || (p.screen && !bestScreen) ||
                       (p.screen == bestScreen && (!p.screen || p.canvasOrder >= bestCanvas));
    if (above) {
      best = const_cast<GameObject*>(go);
      bestScreen = p.screen;
      bestCanvas = p.canvasOrder;
    }
  };
  for (const GameObject* top : root_->children()) Walk(top, Place{}, visit);
  return best;
}

Rect World::ScreenRect(const GameObject* go) const {
  if (!go) return {};
  Vec2 size;
  bool target = false;
  if (!HitSize(go, size, target)) size = {0, 0};
  return RectOf(*this, PlaceOf(go), size);
}

}  // namespace eng
