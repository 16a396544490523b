#include "engine/sdl/SdlRenderer.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "engine/Clock.h"
#include "engine/Components.h"
#include "engine/Log.h"

namespace eng::sdl {

namespace {

#ifdef __ANDROID__
// Packed in the APK: SDL reads relative names from the package's assets.
constexpr const char* kFontRegular = "fonts/DejaVuSans.ttf";
constexpr const char* kFontBold = "fonts/DejaVuSans-Bold.ttf";
#else
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif
constexpr int kMeasurePx = 64;          // font size used by TextWidth
constexpr std::uint64_t kTextKeepFrames = 300;
constexpr std::uint64_t kFontKeepFrames = 120;
constexpr std::uint64_t kBigSpriteCheckFrames = 120;

Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Rounded rectangle [x0,x1] x [y0,y1] in the unit square, radii as fractions of the full size.
void RoundedRect(float x0, float y0, float x1, float y1, float rx, float ry, std::vector<Vec2>& pts) {
  rx = std::clamp(rx, 0.0f, (x1 - x0) / 2);
  ry = std::clamp(ry, 0.0f, (y1 - y0) / 2);
  pts.clear();
  if (rx <= 0 || ry <= 0) {
    pts.insert(pts.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    return;
  }
  constexpr int kSteps = 6;
  const Vec2 centres[4] = {{x1 - rx, y0 + ry}, {x1 - rx, y1 - ry}, {x0 + rx, y1 - ry}, {x0 + rx, y0 + ry}};
  for (int c = 0; c < 4; ++c) {
    const float start = -90.0f + 90.0f * static_cast<float>(c);
    for (int i = 0; i <= kSteps; ++i) {
      const float a = (start + 90.0f * static_cast<float>(i) / kSteps) * std::numbers::pi_v<float> / 180.0f;
      pts.push_back({centres[c].x + rx * std::cos(a), centres[c].y + ry * std::sin(a)});
    }
  }
}

// Pie of the unit square from 12 o'clock, clockwise, `amount` of a full turn; centre first.
void RadialFill(float amount, std::vector<Vec2>& pts) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  auto edge = [](float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    const float dx = std::sin(a), dy = std::cos(a);
    const float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
    return Vec2{0.5f + dx * t, 0.5f + dy * t};
  };
  const float sweep = amount * 360.0f;
  pts.clear();
  pts.insert(pts.end(), {{0.5f, 0.5f}, edge(0)});
  for (float corner : {45.0f, 135.0f, 225.0f, 315.0f})
    if (corner < sweep) pts.push_back(edge(corner));
  pts.push_back(edge(sweep));
}

// The whole pixels covering [x0,x1] x [y0,y1], and two more on each side for filtering and
// rounding.
SDL_Rect PixelBox(float x0, float y0, float x1, float y1) {
  if (!(x1 >= x0) || !(y1 >= y0) || !std::isfinite(x0 + y0 + x1 + y1)) return {0, 0, 0, 0};
  constexpr float kLimit = 1 << 20;
  x0 = std::clamp(x0, -kLimit, kLimit), x1 = std::clamp(x1, -kLimit, kLimit);
  y0 = std::clamp(y0, -kLimit, kLimit), y1 = std::clamp(y1, -kLimit, kLimit);
  const int l = static_cast<int>(std::floor(x0)) - 2, t = static_cast<int>(std::floor(y0)) - 2;
  const int r = static_cast<int>(std::ceil(x1)) + 2, b = static_cast<int>(std::ceil(y1)) + 2;
  return {l, t, r - l, b - t};
}

// A box of half sizes (hw, hh) around c, turned by `degrees` either way.
SDL_Rect TurnedBox(SDL_FPoint c, float hw, float hh, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0f;
  const float ca = std::fabs(std::cos(a)), sa = std::fabs(std::sin(a));
  const float ex = hw * ca + hh * sa, ey = hw * sa + hh * ca;
  return PixelBox(c.x - ex, c.y - ey, c.x + ex, c.y + ey);
}

// SDL's software renderer scales a copy that reaches past the output's edge into a surface of the
// copy's whole size first, whatever the clip: a copy is cut to the output here (its source with
// it), so only what shows is scaled. False when nothing of it shows.
bool CutToOutput(const SDL_Rect& output, SDL_Rect& src, SDL_FRect& dst) {
  const float ox0 = static_cast<float>(output.x), oy0 = static_cast<float>(output.y);
  const float ox1 = ox0 + static_cast<float>(output.w), oy1 = oy0 + static_cast<float>(output.h);
  if (dst.x >= ox0 && dst.y >= oy0 && dst.x + dst.w <= ox1 && dst.y + dst.h <= oy1) return true;
  if (!(dst.w > 0 && dst.h > 0)) return false;
  const float x0 = std::max(dst.x, ox0), y0 = std::max(dst.y, oy0);
  const float x1 = std::min(dst.x + dst.w, ox1), y1 = std::min(dst.y + dst.h, oy1);
  if (x1 - x0 < 1 || y1 - y0 < 1) return false;
  const float kx = static_cast<float>(src.w) / dst.w, ky = static_cast<float>(src.h) / dst.h;
  const float sx0 = static_cast<float>(src.x) + (x0 - dst.x) * kx, sy0 = static_cast<float>(src.y) + (y0 - dst.y) * ky;
  const int sx = static_cast<int>(std::lround(sx0)), sy = static_cast<int>(std::lround(sy0));
  const int sw = static_cast<int>(std::lround(sx0 + (x1 - x0) * kx)) - sx;
  const int sh = static_cast<int>(std::lround(sy0 + (y1 - y0) * ky)) - sy;
  if (sw < 1 || sh < 1) return false;
  src = {sx, sy, sw, sh};
  dst = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool SameLook(const DrawItem& a, const DrawItem& b) {
  // Sorting keys are left out: the place in the list is what orders the drawing.
  return a.kind == b.kind && a.screenSpace == b.screenSpace && a.position == b.position && a.size == b.size &&
         a.rotation == b.rotation && a.color == b.color && a.outline == b.outline && a.flipX == b.flipX &&
         a.flipY == b.flipY && a.fillMethod == b.fillMethod && a.fillAmount == b.fillAmount &&
         a.cornerRadius == b.cornerRadius && a.align == b.align && a.bold == b.bold && a.loop == b.loop &&
         a.sprite == b.sprite && a.text == b.text && a.points == b.points && a.maxWidth == b.maxWidth;
}

bool SameCamera(const Camera& a, const Camera& b) {
  return a.position == b.position && a.orthographicSize == b.orthographicSize && a.background == b.background;
}

int QuantizeTextPx(float px) {
  int p = static_cast<int>(std::lround(px));
  if (p > 32) p = (p + 2) / 4 * 4;
  return std::clamp(p, 4, 512);
}

}  // namespace

// ---------------------------------------------------------------- letterbox

Letterbox Letterbox::Fit(int outputWidth, int outputHeight) {
  Letterbox lb;
  if (outputWidth <= 0 || outputHeight <= 0) return lb;
  lb.scale = std::min(static_cast<float>(outputWidth) / kLogicalWidth,
                      static_cast<float>(outputHeight) / kLogicalHeight);
  lb.x = (static_cast<float>(outputWidth) - kLogicalWidth * lb.scale) / 2;
  lb.y = (static_cast<float>(outputHeight) - kLogicalHeight * lb.scale) / 2;
  return lb;
}

std::optional<Vec2> Letterbox::ToLogical(float outX, float outY, bool clamp) const {
  if (scale <= 0) return std::nullopt;
  float lx = (outX - x) / scale;
  float ly = kLogicalHeight - (outY - y) / scale;
  const bool inside = lx >= 0 && lx <= kLogicalWidth && ly >= 0 && ly <= kLogicalHeight;
  if (!inside && !clamp) return std::nullopt;
  lx = std::clamp(lx, 0.0f, kLogicalWidth);
  ly = std::clamp(ly, 0.0f, kLogicalHeight);
  return Vec2{lx, ly};
}

float RasterScaleFor(float letterboxScale) {
  // Quarter steps, so small resizes do not ask for a new atlas.
  const float s = std::clamp(letterboxScale, 0.5f, 2.0f);
  return std::ceil(s * 4.0f) / 4.0f;
}

// ---------------------------------------------------------------- renderer

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : r_(nullptr), atlas_(nullptr), copies_(nullptr) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) LogWarning("text: SDL_ttf did not start: ", TTF_GetError());
  if (renderer) AttachRenderer(renderer);
  // Room for a busy frame's batch from the start: a move's first frames then allocate nothing.
  vertices_.reserve(4 * 2048);
  indices_.reserve(6 * 2048);
}

SdlRenderer::~SdlRenderer() {
  for (auto& [k, e] : textCache_) {
    if (e.fill) SDL_DestroyTexture(e.fill);
    if (e.outline) SDL_DestroyTexture(e.outline);
  }
  for (auto& [k, f] : fonts_)
    if (f.font) TTF_CloseFont(f.font);
  if (kept_) SDL_DestroyTexture(kept_);
  atlas_.Clear();
  if (ttfReady_) TTF_Quit();
}

Letterbox SdlRenderer::CurrentLetterbox() const {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) != 0) return {};
  return Letterbox::Fit(w, h);
}

SdlRenderer::Prepared SdlRenderer::StartPreparing(const std::string& artFolder, int outputWidth, int outputHeight,
                                                  const std::filesystem::path& cacheFolder) {
  Prepared p;
  p.folder = artFolder;
  p.rasterScale = RasterScaleFor(Letterbox::Fit(outputWidth, outputHeight).scale);
  p.source = ArtSource::Start(artFolder, p.rasterScale, cacheFolder);
  return p;
}

void SdlRenderer::AttachRenderer(SDL_Renderer* renderer) {
  r_ = renderer;
  atlas_.SetRenderer(renderer);
  copies_.SetRenderer(renderer);
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  if (!artToLoad_.empty()) LoadSprites(std::exchange(artToLoad_, std::string()));
}

void SdlRenderer::AdoptPrepared(Prepared prepared) {
  prepared_ = std::move(prepared);  // an earlier guess, no longer wanted, stops here
}

void SdlRenderer::PrepareSprites(const std::string& artFolder) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) != 0) return;
  const float scale = RasterScaleFor(Letterbox::Fit(w, h).scale);
  if (prepared_.source && prepared_.folder == artFolder && prepared_.rasterScale == scale) return;
  if (artFolder == artFolder_ && atlas_.spriteCount() > 0 && atlas_.rasterScale() == scale) return;
  AdoptPrepared(StartPreparing(artFolder, w, h, spriteCacheFolder));
}

void SdlRenderer::LoadSprites(const std::string& artFolder) {
  if (!r_) {
    // The renderer is still being made: the first frame loads them (the art is being read meanwhile).
    if (awaitRenderer) artToLoad_ = artFolder;
    return;
  }
  const float scale = RasterScaleFor(CurrentLetterbox().scale);
  std::shared_ptr<ArtSource> source;
  if (prepared_.source && prepared_.folder == artFolder && prepared_.rasterScale == scale) source = prepared_.source;
  prepared_ = {};
  if (artFolder == artFolder_ && atlas_.spriteCount() > 0 && atlas_.rasterScale() == scale) return;
  artFolder_ = artFolder;
  const double started = MillisecondsSinceStart();
  const bool prepared = source != nullptr;
  copies_.Clear();
  const int n = prepared ? atlas_.Build(std::move(source)) : atlas_.Build(artFolder, scale, spriteCacheFolder);
  firstFramePending_ = true;
  const ArtSource* s = atlas_.source();
  Log("sprites: ", n, " sprites at raster scale ", scale, ", ",
      s->fromCache() ? "read from the sprite cache" : "rasterised in the background", ", listed ",
      static_cast<int>(s->listedAt()), " ms after start, ready in ", static_cast<int>(MillisecondsSinceStart() - started),
      " ms", prepared ? "" : " (started here)");
}

std::string SdlRenderer::PageSizes() const {
  std::string out;
  for (int i = 0; i < atlas_.pageCount(); ++i) {
    int w = 0, h = 0;
    if (atlas_.page(i)) SDL_QueryTexture(atlas_.page(i), nullptr, nullptr, &w, &h);
    out += (i ? ", " : "") + std::to_string(w) + "x" + std::to_string(h);
  }
  return out;
}

bool SdlRenderer::HasSprite(const std::string& name) const {
  // Before the atlas is built nothing is known yet; answer like the null back end.
  return artFolder_.empty() || atlas_.Has(name);
}

bool SdlRenderer::MaybeRebuildAtlas(const Letterbox& lb, const std::vector<DrawItem>& items) {
  if (artFolder_.empty() || atlas_.rasterScale() <= 0) return false;
  const float want = RasterScaleFor(lb.scale), have = atlas_.rasterScale();
  bool rebuilt = false;
  // Rebuild only for a big change: sharper when the window grew a lot, smaller when it shrank a lot.
  if (want > have * 1.3f || want < have / 1.6f) {
    copies_.Clear();
    const int n = atlas_.Build(artFolder_, want, spriteCacheFolder);
    Log("sprites: atlas rebuilt for the new window size (", n, " sprites, raster scale ", want, ")");
    rebuilt = true;
  } else if (afterEviction_ < 0) {
    afterEviction_ = static_cast<long long>(atlas_.pageBytes());  // what the frame after emptying needed
  } else if (atlas_.pageBytes() > std::max<std::size_t>(kAtlasBudget, 2 * static_cast<std::size_t>(afterEviction_))) {
    // The pages keep what earlier screens drew: start again from what this one draws (not
    // again and again for a screen that needs more than the budget).
    afterEviction_ = -1;
    Log("sprites: ", atlas_.packedCount(), " sprites in ", atlas_.pageCount(), " pages (", PageSizes(), ", ",
        static_cast<int>(atlas_.pageBytes() >> 20), " MB): the pages are emptied");
    atlas_.Evict();
    copies_.Clear();
  }
  // Sprites not packed yet are packed before drawing: while the art is still being rasterised
  // those of one frame are rasterised side by side.
  const double started = MillisecondsSinceStart();
  const int before = atlas_.packedCount();
  if (atlas_.rasterising() || firstFramePending_) {
    prefetchNames_.clear();
    for (const DrawItem& it : items)
      if (it.kind == DrawKind::Sprite && !it.sprite.empty()) prefetchNames_.push_back(&it.sprite);
    atlas_.Prefetch(prefetchNames_);
  }
  if (firstFramePending_) {
    firstFramePending_ = false;
    trimPending_ = true;
    Log("sprites: the first frame packed ", atlas_.packedCount() - before, " sprites into ", atlas_.pageCount(),
        " page(s) (", PageSizes(), ") in ", static_cast<int>(MillisecondsSinceStart() - started), " ms, ",
        static_cast<int>(MillisecondsSinceStart()), " ms after start");
  }
  if (!settledSeen_ && atlas_.source() && !atlas_.rasterising()) {
    settledSeen_ = true;
    trimPending_ = true;  // the workers' buffers are free now
  }
  return rebuilt;
}

void SdlRenderer::WarnOnce(const std::string& what) {
  if (warned_.insert(what).second) LogWarning(what);
}

void SdlRenderer::ToLogical(const Frame& f, const DrawItem& it, Vec2& centre, Vec2& size) const {
  if (it.screenSpace) {
    centre = {it.position.x + kLogicalWidth / 2, it.position.y + kLogicalHeight / 2};
    size = it.size;
    return;
  }
  const float upp = f.camera->UnitsPerPixel();
  centre = {(it.position.x - f.camera->position.x) / upp + kLogicalWidth / 2,
            (it.position.y - f.camera->position.y) / upp + kLogicalHeight / 2};
  size = it.size * (1.0f / upp);
}

SDL_Rect SdlRenderer::Bounds(const Frame& f, const DrawItem& it) {
  switch (it.kind) {
    case DrawKind::Sprite:
    case DrawKind::Rect: {
      Vec2 centre, size;
      ToLogical(f, it, centre, size);
      return TurnedBox(f.lb.ToOutput(centre), std::fabs(size.x) * f.lb.scale / 2, std::fabs(size.y) * f.lb.scale / 2,
                       it.rotation);
    }
    case DrawKind::Line: {
      if (it.points.size() < 2) return {0, 0, 0, 0};
      const float upp = it.screenSpace ? 1.0f : f.camera->UnitsPerPixel();
      const float half = std::max(0.5f, it.size.x / upp * f.lb.scale / 2);
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (const Vec3& p : it.points) {
        const Vec2 logical = it.screenSpace ? Vec2{p.x + kLogicalWidth / 2, p.y + kLogicalHeight / 2}
                                            : Vec2{(p.x - f.camera->position.x) / upp + kLogicalWidth / 2,
                                                   (p.y - f.camera->position.y) / upp + kLogicalHeight / 2};
        const SDL_FPoint o = f.lb.ToOutput(logical);
        x0 = std::min(x0, o.x), y0 = std::min(y0, o.y), x1 = std::max(x1, o.x), y1 = std::max(y1, o.y);
      }
      return PixelBox(x0 - half, y0 - half, x1 + half, y1 + half);
    }
    case DrawKind::Text: {
      if (it.text.empty()) return {0, 0, 0, 0};
      Vec2 anchor, size;
      ToLogical(f, it, anchor, size);
      const float linePx = std::fabs(size.y) * f.lb.scale;
      if (linePx < 1) return {0, 0, 0, 0};
      const int px = QuantizeTextPx(linePx);
      const TextEntry* e = CachedText(it.text, px, it.bold, it.outline.a > 0, it.align);
      if (!e) return {0, 0, 0, 0};
      const float k = linePx / static_cast<float>(px);
      const float w = static_cast<float>(e->w) * k, h = static_cast<float>(e->h) * k;
      const float o = e->outline ? static_cast<float>(e->outlinePx) * k : 0;
      // Turned about the anchor, which may be the left or right end: a circle around it holds it.
      const float left = it.align == 0 ? 0 : it.align == 2 ? -w : -w / 2;
      const SDL_FPoint a = f.lb.ToOutput(anchor);
      if (it.rotation == 0) return PixelBox(a.x + left - o, a.y - h / 2 - o, a.x + left + w + o, a.y + h / 2 + o);
      const float reach = std::hypot(std::max(std::fabs(left), std::fabs(left + w)) + o, h / 2 + o);
      return PixelBox(a.x - reach, a.y - reach, a.x + reach, a.y + reach);
    }
  }
  return {0, 0, 0, 0};
}

bool SdlRenderer::CopyKeyOf(const Frame& f, const DrawItem& it, const AtlasSprite* s, SpriteCopies::Key& key) const {
  if (!software_ || !s || it.kind != DrawKind::Sprite || it.color.a <= 0) return false;
  if (static_cast<FillMethod>(it.fillMethod) != FillMethod::None && it.fillAmount < 1) return false;
  Vec2 centre, size;
  ToLogical(f, it, centre, size);
  const bool flipX = it.flipX != (size.x < 0), flipY = it.flipY != (size.y < 0);
  const float w = std::fabs(size.x) * f.lb.scale, h = std::fabs(size.y) * f.lb.scale;
  if (it.rotation != 0 && std::fmod(it.rotation, 90.0f) != 0)
    return SpriteCopies::TurnedKey(s, w, h, it.rotation, flipX, flipY, key);
  // Upright and unflipped, at the whole pixels SDL's copy would cover; one colour is filled.
  if (it.rotation != 0 || flipX || flipY || s->solid) return false;
  return SpriteCopies::ScaledKey(s, static_cast<int>(w), static_cast<int>(h), key);
}

void SdlRenderer::PrepareCopies(const Frame& f, const std::vector<DrawItem>& items) {
  if (!software_) return;
  copies_.Begin();
  bool drew = false;
  SpriteCopies::Key key;
  for (const DrawItem& it : items) {
    if (it.kind != DrawKind::Sprite || it.color.a <= 0) continue;
    const AtlasSprite* s = atlas_.Find(it.sprite);
    if (!CopyKeyOf(f, it, s, key) || copies_.Find(key)) continue;
    drew |= copies_.Make(key, atlas_.page(s->page)) != nullptr;
  }
  if (drew) {
    SDL_SetRenderTarget(r_, nullptr);
    SDL_RenderSetClipRect(r_, nullptr);
  }
}

void SdlRenderer::DrawItemNow(const Frame& f, const DrawItem& it) {
  switch (it.kind) {
    case DrawKind::Sprite: DrawSprite(f, it); break;
    case DrawKind::Rect: DrawRect(f, it); break;
    case DrawKind::Line: DrawLine(f, it); break;
    case DrawKind::Text: DrawText(f, it); break;
  }
}

void SdlRenderer::DrawScene(const Frame& f, const std::vector<DrawItem>& items, const SDL_Rect* region) {
  const SDL_Color bar = ToSdl(barColor), bg = ToSdl(f.camera->background);
  // The pixels whose centres lie on the screen, as the shapes drawn on it fill them: a full-screen
  // layer then covers every pixel of it, with no edge column left uncovered.
  auto firstPixel = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
  const int left = firstPixel(f.lb.x), top = firstPixel(f.lb.y);
  const SDL_Rect screen{left, top, firstPixel(f.lb.x + f.lb.width()) - left, firstPixel(f.lb.y + f.lb.height()) - top};
  SDL_SetRenderDrawColor(r_, bar.r, bar.g, bar.b, 255);
  if (region) {
    SDL_RenderSetClipRect(r_, region);
    SDL_RenderFillRect(r_, region);
  } else {
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_Rect bars;
    SDL_UnionRect(&screen, &f.output, &bars);
    if (!SDL_RectEquals(&screen, &bars)) SDL_RenderClear(r_);  // else the screen fills it all
  }
  SDL_Rect area = screen;
  if (region && !SDL_IntersectRect(&screen, region, &area)) {
    SDL_RenderSetClipRect(r_, nullptr);
    return;  // only bars in it
  }
  // The items to draw start with the last opaque picture that covers the whole area (a
  // background): what lies under it, the background colour included, cannot show.
  std::size_t first = items.size();
  for (std::size_t i = items.size(); i-- > 0;) {
    const DrawItem& it = items[i];
    if (it.color.a <= 0 || (region && !SDL_HasIntersection(&bounds_[i], &area))) continue;
    first = i;
    if (CoversOpaque(f, it, area)) break;
    first = items.size();
  }
  SDL_RenderSetClipRect(r_, &area);
  if (first == items.size()) {
    first = 0;
    SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(r_, &area);
  }
  for (std::size_t i = first; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    if (it.color.a <= 0) continue;
    if (region && !SDL_HasIntersection(&bounds_[i], &area)) continue;
    DrawItemNow(f, it);
    ++itemsDrawn_;
  }
  FlushBatch();  // before the clip changes
  SDL_RenderSetClipRect(r_, nullptr);
}

bool SdlRenderer::CoversOpaque(const Frame& f, const DrawItem& it, const SDL_Rect& area) {
  if (it.kind != DrawKind::Sprite || it.rotation != 0 || it.color.a < 1) return false;
  if (static_cast<FillMethod>(it.fillMethod) != FillMethod::None && it.fillAmount < 1) return false;
  Vec2 centre, size;
  ToLogical(f, it, centre, size);
  const float w = std::fabs(size.x) * f.lb.scale, h = std::fabs(size.y) * f.lb.scale;
  if (w < static_cast<float>(area.w) || h < static_cast<float>(area.h)) return false;
  const AtlasSprite* s = atlas_.Find(it.sprite);
  if (!s || !s->opaque || s->rect.w <= 0 || s->rect.h <= 0) return false;
  // Kept in from each side by more than a texel: a filtered edge blends with the page's padding.
  const float hw = w / 2 - 1 - std::max(1.0f, w / static_cast<float>(s->rect.w));
  const float hh = h / 2 - 1 - std::max(1.0f, h / static_cast<float>(s->rect.h));
  const SDL_FPoint c = f.lb.ToOutput(centre);
  return c.x - hw <= static_cast<float>(area.x) && c.y - hh <= static_cast<float>(area.y) &&
         c.x + hw >= static_cast<float>(area.x + area.w) && c.y + hh >= static_cast<float>(area.y + area.h);
}

void SdlRenderer::BatchFor(SDL_Texture* tex) {
  if (batchOpen_ && tex == batchTex_) return;
  FlushBatch();
  batchOpen_ = true;
  batchTex_ = tex;
  int w = 1, h = 1;
  if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
  batchTexSize_ = {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
}

void SdlRenderer::FlushBatch() {
  batchOpen_ = false;
  if (indices_.empty()) return;
  if (batchTex_) {
    // The vertices carry the tint; a texture's own modulation would count twice.
    SDL_SetTextureColorMod(batchTex_, 255, 255, 255);
    SDL_SetTextureAlphaMod(batchTex_, 255);
  }
  SDL_RenderGeometry(r_, batchTex_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  ++drawCalls_;
  vertices_.clear();
  indices_.clear();
}

void SdlRenderer::EndBatchedItem(std::size_t triangles) {
  // SDL's software renderer turns pairs of triangles that make an upright rectangle into a
  // rectangle copy or fill: an item of an odd count is drawn alone, so the pairs of the next
  // items line up as they would on their own.
  if (software_ && triangles % 2 != 0) FlushBatch();
}

bool SdlRenderer::EnsureKeptTexture(int w, int h) {
  if (kept_ && keptW_ == w && keptH_ == h) return true;
  if (kept_) SDL_DestroyTexture(kept_);
  kept_ = nullptr;
  keptValid_ = false;
  if (!SDL_RenderTargetSupported(r_)) return false;
  // The output's own format: blending into the kept picture then rounds exactly as blending into
  // the output would (the software blitters differ from format to format).
  Uint32 format = outputFormat;
  if (format == SDL_PIXELFORMAT_UNKNOWN)
    if (SDL_Window* window = SDL_RenderGetWindow(r_)) format = SDL_GetWindowPixelFormat(window);
  if (format == SDL_PIXELFORMAT_UNKNOWN) format = SDL_PIXELFORMAT_ARGB8888;
  kept_ = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!kept_) {
    WarnOnce(std::string("window: no texture to keep the picture in, every frame is drawn in full: ") +
             SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(kept_, SDL_ScaleModeNearest);
  keptW_ = w;
  keptH_ = h;
  return true;
}

bool SdlRenderer::CopyKeptPicture() {
  if (keep_ == Keep::BackBuffer) return keptValid_;  // the back buffer holds it
  if (!kept_ || !keptValid_) return false;
  SDL_SetRenderTarget(r_, nullptr);
  SDL_RenderSetClipRect(r_, nullptr);
  return SDL_RenderCopy(r_, kept_, nullptr, nullptr) == 0;
}

bool SdlRenderer::FindChanges(const Frame& f, const std::vector<DrawItem>& items) {
  dirty_.clear();
  if (items.size() != keptItems_.size()) return false;
  const SDL_Rect& output = f.output;
  auto add = [&](const SDL_Rect& r) {
    SDL_Rect c;
    if (SDL_IntersectRect(&r, &output, &c)) dirty_.push_back(c);
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (SameLook(items[i], keptItems_[i]) && SDL_RectEquals(&bounds_[i], &keptBounds_[i])) continue;
    add(keptBounds_[i]);
    add(bounds_[i]);
  }
  // Overlapping regions become one, so no pixel is drawn twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t a = 0; a < dirty_.size() && !merged; ++a)
      for (std::size_t b = a + 1; b < dirty_.size(); ++b) {
        if (!SDL_HasIntersection(&dirty_[a], &dirty_[b])) continue;
        SDL_UnionRect(&dirty_[a], &dirty_[b], &dirty_[a]);
        dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(b));
        merged = true;
        break;
      }
  }
  constexpr std::size_t kMaxRegions = 16;
  if (dirty_.size() > kMaxRegions) {
    for (std::size_t i = 1; i < dirty_.size(); ++i) SDL_UnionRect(&dirty_[0], &dirty_[i], &dirty_[0]);
    dirty_.resize(1);
  }
  // Redrawing piecewise must cost less than one full frame: each region draws every item that
  // touches it, and each draw has a cost of its own besides its pixels (SDL's software copies set
  // up every call), so many small regions under the big layers of the screen cost more. And the
  // software renderer flips or quarter-turns a sprite whole, into a surface of its own, whatever
  // the clip: such a sprite costs its full size in every region.
  constexpr long long kCostPerDraw = 4000;  // pixels
  constexpr long long kWholeScaleShare = 2;  // a pixel scaled unblended costs about half
  auto cost = [&](const SDL_Rect& region) {
    long long c = static_cast<long long>(region.w) * region.h;  // bars and background
    for (std::size_t i = 0; i < items.size(); ++i) {
      SDL_Rect part;
      if (items[i].color.a <= 0 || !SDL_IntersectRect(&bounds_[i], &region, &part)) continue;
      const SDL_Rect& b = bounds_[i];
      const DrawItem& it = items[i];
      const bool quarter = it.rotation != 0 && std::fmod(it.rotation, 90.0f) == 0;
      const bool flipped = it.flipX != (it.size.x < 0) || it.flipY != (it.size.y < 0);
      const bool whole = software_ && it.kind == DrawKind::Sprite && (quarter || (it.rotation == 0 && flipped));
      long long pixels = static_cast<long long>(part.w) * part.h;
      if (whole) pixels = std::max(pixels, static_cast<long long>(b.w) * b.h / kWholeScaleShare);
      c += pixels + kCostPerDraw;
    }
    return c;
  };
  long long piecewise = 0;
  for (const SDL_Rect& r : dirty_) piecewise += cost(r);
  return piecewise < cost(output);
}

void SdlRenderer::AwaitRenderer(const std::vector<DrawItem>& items) {
  // While the renderer is still being made, the frame's sprites are read from the sprite cache.
  if (prepared_.source && prepared_.source->fromCache()) {
    const std::vector<std::string>& names = prepared_.source->names();  // in name order
    std::vector<int> wanted;
    for (const DrawItem& it : items) {
      if (it.kind != DrawKind::Sprite || it.sprite.empty()) continue;
      auto at = std::lower_bound(names.begin(), names.end(), it.sprite);
      if (at != names.end() && *at == it.sprite) wanted.push_back(static_cast<int>(at - names.begin()));
    }
    prepared_.source->Preload(wanted);
  }
  awaitRenderer();
}

void SdlRenderer::Draw(const std::vector<DrawItem>& items, const Camera& camera) {
  if (!r_ && awaitRenderer) AwaitRenderer(items);  // the first frame of a window made in the background
  ++frame_;
  drawCalls_ = 0;
  itemsDrawn_ = 0;
  frameChanged_ = false;
  lastFull_ = false;
  dirty_.clear();
  int outW = 0, outH = 0;
  // A minimised window has no pixels: nothing to draw, and no reason to rebuild the atlas.
  if (SDL_GetRendererOutputSize(r_, &outW, &outH) != 0 || outW <= 0 || outH <= 0) return;
  const Letterbox lb = Letterbox::Fit(outW, outH);
  atlas_.DropOutgrown();  // the last frame's batches are done with them
  if (frame_ % kBigSpriteCheckFrames == 0) {
    // Backgrounds of screens no longer shown give their pages back.
    prefetchNames_.clear();
    for (const DrawItem& it : items)
      if (it.kind == DrawKind::Sprite && !it.sprite.empty()) prefetchNames_.push_back(&it.sprite);
    atlas_.DropBigSpritesExcept(prefetchNames_);
  }
  const bool rebuilt = MaybeRebuildAtlas(lb, items);
  const Frame f{lb, &camera, {0, 0, outW, outH}};
  PrepareCopies(f, items);
  const bool inBackBuffer = keep_ == Keep::BackBuffer;
  // Until the trial has shown where the picture can stay, frames are drawn in full on the output:
  // the texture of the output's size is made only where the back buffer cannot keep it.
  const bool trying = !inBackBuffer && keep_ != Keep::Texture;
  if (!drawChangesOnly || trying || (!inBackBuffer && !EnsureKeptTexture(outW, outH))) {
    keptValid_ = false;
    DrawScene(f, items, nullptr);
    frameChanged_ = lastFull_ = true;
    if (keep_ == Keep::Probing1 || keep_ == Keep::Probing2) DrawProbe();
    if (frame_ % 120 == 0) EvictText();
    return;
  }
  if (inBackBuffer && (keptW_ != outW || keptH_ != outH)) {
    keptW_ = outW;
    keptH_ = outH;
    keptValid_ = false;
  }
  bounds_.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) bounds_[i] = Bounds(f, items[i]);
  const bool full = !keptValid_ || rebuilt || !SameCamera(camera, keptCamera_) || !(barColor == keptBar_) ||
                    !FindChanges(f, items);
  if (full) dirty_.clear();
  if (full || !dirty_.empty()) {
    if (!inBackBuffer) SDL_SetRenderTarget(r_, kept_);
    if (full) DrawScene(f, items, nullptr);
    for (const SDL_Rect& r : dirty_) DrawScene(f, items, &r);
    if (!inBackBuffer) SDL_SetRenderTarget(r_, nullptr);
    CopyDrawList(items, keptItems_);
    std::swap(keptBounds_, bounds_);
    keptCamera_ = camera;
    keptBar_ = barColor;
    keptValid_ = true;
    frameChanged_ = true;
    lastFull_ = full;
    if (!inBackBuffer) CopyKeptPicture();
  }
  if (frame_ % 120 == 0) EvictText();
}

namespace {
// The two colours of the back buffer's trial, told apart from each other and from the picture.
constexpr SDL_Color kProbeColors[2] = {{255, 0, 255, 255}, {0, 255, 1, 255}};
}  // namespace

void SdlRenderer::DrawProbe() {
  const SDL_Color c = kProbeColors[keep_ == Keep::Probing1 ? 0 : 1];
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  const SDL_Rect px{0, 0, 1, 1};
  SDL_RenderFillRect(r_, &px);
  keptValid_ = false;  // the probe's pixel is not the picture
}

void SdlRenderer::Presented() {
  if (trimPending_) {
    trimPending_ = false;
#ifdef __GLIBC__
    // The rasterised sprites and page surfaces were freed, many on the rasterising threads'
    // arenas: give those pages back to the system (once the first frame is out) rather than
    // keep them for nothing.
    malloc_trim(0);
#endif
  }
  switch (keep_) {
    case Keep::Texture:
    case Keep::BackBuffer:
      return;
    case Keep::Unknown:
      // The first frame is shown as it is; the trial starts after it.
      if (drawChangesOnly) keep_ = Keep::Probing1;
      return;
    case Keep::Probing1:
      keep_ = Keep::Probing2;
      return;
    case Keep::Probing2: {
      // After presenting, a back buffer that still holds the frame just shown (not the one
      // before it, not garbage) can be drawn on where the picture changed.
      Uint32 pixel = 0;
      const SDL_Rect px{0, 0, 1, 1};
      SDL_RenderSetClipRect(r_, nullptr);
      const bool read = SDL_RenderReadPixels(r_, &px, SDL_PIXELFORMAT_RGBA32, &pixel, 4) == 0;
      const auto* b = reinterpret_cast<const Uint8*>(&pixel);
      const SDL_Color want = kProbeColors[1];
      const bool kept = read && b[0] == want.r && b[1] == want.g && b[2] == want.b;
      keep_ = kept ? Keep::BackBuffer : Keep::Texture;
      keptValid_ = false;
      Log("window: the picture is kept in the ", kept ? "back buffer" : "texture", ", changes drawn on it");
      return;
    }
  }
}

void SdlRenderer::DrawPolygon(const Frame& f, const DrawItem& it, bool flipX, bool flipY, Vec2 centre, Vec2 size,
                              const std::vector<Vec2>& unit, SDL_Texture* tex, const SDL_Rect* src) {
  if (unit.size() < 3) return;
  if (!src) tex = nullptr;
  BatchFor(tex);
  const float a = it.rotation * std::numbers::pi_v<float> / 180.0f;
  const float ca = std::cos(a), sa = std::sin(a);
  const SDL_Color col = ToSdl(it.color);
  const int first = static_cast<int>(vertices_.size());
  for (const Vec2& p : unit) {
    const float lx = (p.x - 0.5f) * size.x, ly = (p.y - 0.5f) * size.y;
    const Vec2 logical{centre.x + lx * ca - ly * sa, centre.y + lx * sa + ly * ca};
    SDL_Vertex vert{};
    vert.position = f.lb.ToOutput(logical);
    vert.color = col;
    if (tex) {
      const float u = flipX ? 1 - p.x : p.x, w = flipY ? p.y : 1 - p.y;
      vert.tex_coord = {(static_cast<float>(src->x) + u * static_cast<float>(src->w)) / batchTexSize_.x,
                        (static_cast<float>(src->y) + w * static_cast<float>(src->h)) / batchTexSize_.y};
    }
    vertices_.push_back(vert);
  }
  const int count = static_cast<int>(unit.size());
  for (int i = 1; i + 1 < count; ++i) indices_.insert(indices_.end(), {first, first + i, first + i + 1});
  EndBatchedItem(unit.size() - 2);
}

void SdlRenderer::DrawSprite(const Frame& f, const DrawItem& in) {
  const AtlasSprite* s = atlas_.Find(in.sprite);
  if (!s) {
    if (!in.sprite.empty() && missingSprites_.insert(in.sprite).second)
      LogWarning("sprites: no sprite named \"", in.sprite, "\"");
    return;
  }
  const DrawItem& it = in;
  // A negative size is a flip.
  const bool flipX = it.flipX != (it.size.x < 0), flipY = it.flipY != (it.size.y < 0);
  Vec2 centre, size;
  ToLogical(f, it, centre, size);
  size = {std::fabs(size.x), std::fabs(size.y)};
  SDL_Texture* tex = atlas_.page(s->page);
  const auto method = static_cast<FillMethod>(it.fillMethod);
  if (method != FillMethod::None && it.fillAmount < 1) {
    const float amt = std::clamp(it.fillAmount, 0.0f, 1.0f);
    if (amt <= 0) return;
    std::vector<Vec2>& poly = polygon_;
    poly.clear();
    if (method == FillMethod::Horizontal) poly.insert(poly.end(), {{0, 0}, {amt, 0}, {amt, 1}, {0, 1}});
    else if (method == FillMethod::Vertical) poly.insert(poly.end(), {{0, 0}, {1, 0}, {1, amt}, {0, amt}});
    else RadialFill(amt, poly);
    DrawPolygon(f, it, flipX, flipY, centre, size, poly, tex, &s->rect);
    return;
  }
  // Turned sprites, and on an accelerated renderer all sprites, join the run of triangles of
  // their atlas page: the turn and the flips are in the corners and the texture coordinates.
  // SDL's software renderer takes a quad turned by a quarter for an upright rectangle and loses
  // the turn: those it copies turned itself, exactly.
  const bool quarterTurn = it.rotation != 0 && std::fmod(it.rotation, 90.0f) == 0;
  SpriteCopies::Key key;
  const SpriteCopies::Image* copy = CopyKeyOf(f, it, s, key) ? copies_.Find(key) : nullptr;
  if (copy && key.steps != 0) {
    if (copy->rect.w <= 0) return;  // nothing shows
    FlushBatch();
    ++drawCalls_;
    const float half = static_cast<float>(SpriteCopies::Side(key)) / 2;
    const SDL_FPoint c = f.lb.ToOutput(centre);
    const SDL_Rect dst{static_cast<int>(std::lround(c.x - half)) + copy->offset.x,
                       static_cast<int>(std::lround(c.y - half)) + copy->offset.y, copy->rect.w, copy->rect.h};
    const SDL_Color col = ToSdl(it.color);
    SDL_SetTextureColorMod(copy->page, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(copy->page, col.a);
    SDL_RenderCopy(r_, copy->page, &copy->rect, &dst);
    return;
  }
  if (!software_ || (it.rotation != 0 && !quarterTurn)) {
    std::vector<Vec2>& quad = polygon_;
    quad.clear();
    quad.insert(quad.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    DrawPolygon(f, it, flipX, flipY, centre, size, quad, tex, &s->rect);
    return;
  }
  // Upright on the software renderer: SDL's own copies are exact (a flipped or quarter-turned
  // copy goes through a temporary surface of the sprite's size, which costs little), a sprite of
  // one colour is a filled rectangle, and an opaque one needs no blending.
  FlushBatch();
  ++drawCalls_;
  const float w = size.x * f.lb.scale, h = size.y * f.lb.scale;
  const SDL_FPoint c = f.lb.ToOutput(centre);
  const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
  const SDL_Color col = ToSdl(it.color);
  SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(tex, col.a);
  int flip = SDL_FLIP_NONE;
  if (flipX) flip |= SDL_FLIP_HORIZONTAL;
  if (flipY) flip |= SDL_FLIP_VERTICAL;
  if (flip != SDL_FLIP_NONE || quarterTurn) {
    SDL_RenderCopyExF(r_, tex, &s->rect, &dst, -it.rotation, nullptr, static_cast<SDL_RendererFlip>(flip));
    return;
  }
  if (s->solid) {
    SDL_SetRenderDrawColor(r_, static_cast<Uint8>(s->solidColor.r * col.r / 255),
                           static_cast<Uint8>(s->solidColor.g * col.g / 255),
                           static_cast<Uint8>(s->solidColor.b * col.b / 255), col.a);
    // Opaque, it comes out the same unblended, at the speed of a plain fill.
    if (col.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(r_, &dst);
    if (col.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    return;
  }
  const bool plain = s->opaque && col.a == 255;
  if (copy) {
    // Scaled once, at the whole pixels SDL's copy covers (it cuts the fractions off).
    const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), copy->rect.w, copy->rect.h};
    SDL_SetTextureColorMod(copy->page, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(copy->page, col.a);
    if (plain) SDL_SetTextureBlendMode(copy->page, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(r_, copy->page, &copy->rect, &at);
    if (plain) SDL_SetTextureBlendMode(copy->page, SDL_BLENDMODE_BLEND);
    return;
  }
  SDL_Rect src = s->rect;
  SDL_FRect cut = dst;
  if (!CutToOutput(f.output, src, cut)) return;
  if (plain) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_RenderCopyF(r_, tex, &src, &cut);
  if (plain) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::DrawRect(const Frame& f, const DrawItem& it) {
  Vec2 centre, size;
  ToLogical(f, it, centre, size);
  size = {std::fabs(size.x), std::fabs(size.y)};
  if (size.x <= 0 || size.y <= 0) return;
  float radius = it.cornerRadius;
  if (!it.screenSpace) radius /= f.camera->UnitsPerPixel();
  const float rx = radius / size.x, ry = radius / size.y;
  const auto method = static_cast<FillMethod>(it.fillMethod);
  const float amt = std::clamp(it.fillAmount, 0.0f, 1.0f);
  std::vector<Vec2>& poly = polygon_;
  if (method == FillMethod::Radial360 && amt < 1) {
    if (amt <= 0) return;
    RadialFill(amt, poly);
  } else {
    float x1 = 1, y1 = 1;
    if (method == FillMethod::Horizontal) x1 = amt;
    if (method == FillMethod::Vertical) y1 = amt;
    if (x1 <= 0 || y1 <= 0) return;
    RoundedRect(0, 0, x1, y1, rx, ry, poly);
  }
  DrawPolygon(f, it, it.flipX, it.flipY, centre, size, poly, nullptr, nullptr);
}

void SdlRenderer::DrawLine(const Frame& f, const DrawItem& it) {
  if (it.points.size() < 2) return;
  const float upp = it.screenSpace ? 1.0f : f.camera->UnitsPerPixel();
  const float half = std::max(0.5f, it.size.x / upp * f.lb.scale / 2);
  std::vector<SDL_FPoint>& pts = linePoints_;
  pts.clear();
  for (const Vec3& p : it.points) {
    Vec2 logical = it.screenSpace
                       ? Vec2{p.x + kLogicalWidth / 2, p.y + kLogicalHeight / 2}
                       : Vec2{(p.x - f.camera->position.x) / upp + kLogicalWidth / 2,
                              (p.y - f.camera->position.y) / upp + kLogicalHeight / 2};
    pts.push_back(f.lb.ToOutput(logical));
  }
  if (it.loop) pts.push_back(pts.front());
  const SDL_Color col = ToSdl(it.color);
  BatchFor(nullptr);
  std::vector<SDL_Vertex>& v = vertices_;
  std::vector<int>& idx = indices_;
  const std::size_t firstIndex = idx.size();
  auto add = [&](float x, float y) {
    SDL_Vertex vert{};
    vert.position = {x, y};
    vert.color = col;
    v.push_back(vert);
    return static_cast<int>(v.size() - 1);
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const float dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) continue;
    const float nx = -dy / len * half, ny = dx / len * half;
    const int a = add(pts[i].x + nx, pts[i].y + ny), b = add(pts[i + 1].x + nx, pts[i + 1].y + ny);
    const int c = add(pts[i + 1].x - nx, pts[i + 1].y - ny), d = add(pts[i].x - nx, pts[i].y - ny);
    idx.insert(idx.end(), {a, b, c, a, c, d});
  }
  // Round joins for thick lines, so corners do not show notches.
  if (half >= 1.5f) {
    const std::size_t first = it.loop ? 0 : 1, last = pts.size() - 1;  // joins at [first, last)
    for (std::size_t i = first; i < last; ++i) {
      const int centre = add(pts[i].x, pts[i].y);
      constexpr int kSeg = 10;
      int prev = -1;
      for (int s = 0; s <= kSeg; ++s) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / kSeg;
        const int cur = add(pts[i].x + half * std::cos(a), pts[i].y + half * std::sin(a));
        if (prev >= 0) idx.insert(idx.end(), {centre, prev, cur});
        prev = cur;
      }
    }
  }
  EndBatchedItem((idx.size() - firstIndex) / 3);
}

TTF_Font* SdlRenderer::Font(int px, bool bold, int outline) const {
  if (!ttfReady_) return nullptr;
  const auto key = std::make_tuple(px, bold, outline);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    it->second.lastUsed = frame_;
    return it->second.font;
  }
  TTF_Font* font = TTF_OpenFont(bold ? kFontBold : kFontRegular, px);
  if (!font) font = TTF_OpenFont(kFontRegular, px);
  if (!font) LogWarning("text: cannot open DejaVu Sans: ", TTF_GetError());
  if (font && outline > 0) TTF_SetFontOutline(font, outline);
  if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  fonts_[key] = OpenFont{font, frame_};
  return font;
}

SdlRenderer::TextEntry* SdlRenderer::CachedText(const std::string& text, int px, bool bold, bool outline, int align) {
  const int outlinePx = outline ? std::max(1, static_cast<int>(std::lround(px * 0.09f))) : 0;
  // The key is built in a buffer kept from call to call: looking up a text allocates nothing.
  std::string& key = textKey_;
  key.assign(text);
  char tail[48];
  const int n = std::snprintf(tail, sizeof tail, "\x1f%d%c%da%d", px, bold ? 'b' : 'r', outlinePx, align);
  key.append(tail, static_cast<std::size_t>(std::max(0, n)));
  auto found = textCache_.find(key);
  if (found != textCache_.end()) {
    found->second.lastUsed = frame_;
    return &found->second;
  }
  TTF_Font* font = Font(px, bold, 0);
  if (!font) return nullptr;
  const int wrapAlign = align == 0 ? TTF_WRAPPED_ALIGN_LEFT : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                                         : TTF_WRAPPED_ALIGN_CENTER;
  const SDL_Color white{255, 255, 255, 255};
  TextEntry e;
  e.lastUsed = frame_;
  e.outlinePx = outlinePx;
  TTF_SetFontWrappedAlign(font, wrapAlign);
  if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, 0)) {
    e.fill = TextTexture(s);
    e.w = s->w;
    e.h = s->h;
    SDL_FreeSurface(s);
  }
  if (!e.fill) {
    WarnOnce(std::string("text: cannot render a text: ") + TTF_GetError());
    return nullptr;
  }
  if (outlinePx > 0) {
    if (TTF_Font* of = Font(px, bold, outlinePx)) {
      TTF_SetFontWrappedAlign(of, wrapAlign);
      if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(of, text.c_str(), white, 0)) {
        e.outline = TextTexture(s);
        SDL_FreeSurface(s);
      }
    }
  }
  for (SDL_Texture* t : {e.fill, e.outline}) {
    if (!t) continue;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return &textCache_.emplace(key, e).first->second;
}

SDL_Texture* SdlRenderer::TextTexture(SDL_Surface* s) {
  // The atlas pages' format: textures of one format keep the GL driver to one set of compiled
  // shader variants rather than one a format.
  const Uint32 format = software_ ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32;
  SDL_Surface* converted = s->format->format == format ? s : SDL_ConvertSurfaceFormat(s, format, 0);
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, converted ? converted : s);
  if (converted && converted != s) SDL_FreeSurface(converted);
  return t;
}

void SdlRenderer::EvictFonts() {
  bool closed = false;
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (it->second.font && frame_ - it->second.lastUsed > kFontKeepFrames) {
      TTF_CloseFont(it->second.font);
      it = fonts_.erase(it);
      closed = true;
    } else {
      ++it;
    }
  }
#ifdef __GLIBC__
  // Their glyphs lie among what lives on: only a trim gives those pages back.
  if (closed) malloc_trim(0);
#endif
}

void SdlRenderer::EvictText() {
  EvictFonts();
  if (textCache_.size() < 64) return;
  for (auto it = textCache_.begin(); it != textCache_.end();) {
    if (frame_ - it->second.lastUsed > kTextKeepFrames) {
      if (it->second.fill) SDL_DestroyTexture(it->second.fill);
      if (it->second.outline) SDL_DestroyTexture(it->second.outline);
      it = textCache_.erase(it);
    } else {
      ++it;
    }
  }
}

void SdlRenderer::DrawText(const Frame& f, const DrawItem& it) {
  if (it.text.empty()) return;
  FlushBatch();
  Vec2 anchor, size;
  ToLogical(f, it, anchor, size);
  const float linePx = std::fabs(size.y) * f.lb.scale;
  if (linePx < 1) return;
  const int px = QuantizeTextPx(linePx);
  const bool outline = it.outline.a > 0;
  TextEntry* e = CachedText(it.text, px, it.bold, outline, it.align);
  if (!e) return;
  float k = linePx / static_cast<float>(px);
  // The glyphs drawn may come out a little wider than measured: the frame still holds them.
  if (it.maxWidth > 0 && it.size.y != 0) {
    const float widest = it.maxWidth * std::fabs(size.y / it.size.y) * f.lb.scale;
    if (static_cast<float>(e->w) * k > widest) k = widest / static_cast<float>(e->w);
  }
  const float w = static_cast<float>(e->w) * k, h = static_cast<float>(e->h) * k;
  const SDL_FPoint a = f.lb.ToOutput(anchor);
  // The anchor is the left end, the centre or the right end of the line, vertically centred.
  const float left = it.align == 0 ? 0 : it.align == 2 ? -w : -w / 2;
  const SDL_FRect dst{a.x + left, a.y - h / 2, w, h};
  const SDL_FPoint pivot{-left, h / 2};
  if (e->outline) {
    const float o = static_cast<float>(e->outlinePx) * k;
    const SDL_FRect od{dst.x - o, dst.y - o, w + 2 * o, h + 2 * o};
    const SDL_FPoint op{pivot.x + o, pivot.y + o};
    Color oc = it.outline;
    oc.a *= it.color.a;
    const SDL_Color c = ToSdl(oc);
    SDL_SetTextureColorMod(e->outline, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(e->outline, c.a);
    SDL_RenderCopyExF(r_, e->outline, nullptr, &od, -it.rotation, &op, SDL_FLIP_NONE);
    ++drawCalls_;
  }
  const SDL_Color c = ToSdl(it.color);
  SDL_SetTextureColorMod(e->fill, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(e->fill, c.a);
  SDL_RenderCopyExF(r_, e->fill, nullptr, &dst, -it.rotation, &pivot, SDL_FLIP_NONE);
  ++drawCalls_;
}

float SdlRenderer::TextWidth(const std::string& text, float lineHeight, bool bold) const {
  TTF_Font* font = Font(kMeasurePx, bold, 0);
  if (!font) return Renderer::TextWidth(text, lineHeight, bold);
  int widest = 0;
  std::size_t start = 0;
  // Lines go through a buffer kept between calls: layout measures every frame.
  thread_local std::string line;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    int w = 0, h = 0;
    const char* measured = text.c_str();
    if (start > 0 || end < text.size()) {
      line.assign(text, start, end - start);
      measured = line.c_str();
    }
    if (end > start && TTF_SizeUTF8(font, measured, &w, &h) == 0) widest = std::max(widest, w);
    start = end + 1;
  }
  return static_cast<float>(widest) / kMeasurePx * lineHeight;
}

}  // namespace eng::sdl
