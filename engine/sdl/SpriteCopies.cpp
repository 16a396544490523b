/*
 * Keeps sprites already turned or resized, so that a repeat draw can be a plain copy from a page
 * texture. TurnedKey or ScaledKey makes a request into a key, Find looks it up in an
 * open-addressed table, and Make fills a miss by drawing into a cell that Place reserves, turned
 * images by way of a scratch texture. Running out of slots, room or textures sets full_, and Make
 * then returns null until Begin or Clear empties the table. Waiting for Begin keeps images handed
 * out earlier in the frame valid.
 */
#include "engine/sdl/SpriteCopies.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace eng::sdl {

namespace {
constexpr int kPadding = 1;

// Multiplying carries bits only upwards, so the last shift brings high bits down to the low ones,
// which are all that Lookup's mask keeps.
std::size_t Hash(const SpriteCopies::Key& k) {
  std::size_t h = std::hash<const void*>()(k.sprite);
  for (int v : {k.w, k.h, k.step, k.steps, (k.flipX ? 1 : 0) | (k.flipY ? 2 : 0)})
    h = (h ^ static_cast<std::size_t>(v)) * 0x100000001b3ull;
  return h ^ (h >> 29);
}
}  // namespace

SpriteCopies::~SpriteCopies() {
  for (SDL_Texture* t : pages_) SDL_DestroyTexture(t);
  if (scratch_) SDL_DestroyTexture(scratch_);
}

bool SpriteCopies::TurnedKey(const AtlasSprite* sprite, float w, float h, float degrees, bool flipX, bool flipY,
                             Key& key) {
  if (!sprite || degrees == 0 || !std::isfinite(degrees)) return false;
  const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
  if (iw < 1 || ih < 1 || iw > kMaxTurnedSide || ih > kMaxTurnedSide) return false;
  // A corner at radius r moves r * step / 2 at most when the turn is rounded to a step: 2 pi r
  // steps keep it within half a pixel. A multiple of four, so quarter turns fall on steps.
  const float r = 0.5f * std::hypot(static_cast<float>(iw), static_cast<float>(ih));
  // At 48 x 48, r is about 33.9 and 2 pi r about 213.3, so 214 rounds up to 216 steps. Even 1 x 1
  // gives 8, so steps / 4 in Draw is never zero.
  const int steps = (static_cast<int>(std::ceil(2 * std::numbers::pi_v<float> * r)) + 3) / 4 * 4;
  float turn = std::fmod(degrees, 360.0f);
  if (turn < 0) turn += 360;
  // The remainder folds a nearly full turn back to the start: 359.9 degrees of 216 steps rounds to
  // 216, which becomes step 0.
  key = {sprite, iw, ih, static_cast<int>(std::lround(turn / 360.0f * static_cast<float>(steps))) % steps, steps,
         flipX, flipY};
  return true;
}

bool SpriteCopies::ScaledKey(const AtlasSprite* sprite, int w, int h, Key& key) {
  if (!sprite || w < 1 || h < 1 || w > kMaxScaledSide || h > kMaxScaledSide) return false;
  if (w == sprite->rect.w && h == sprite->rect.h) return false;
  // Zero steps mark an upright key: Make and Draw branch on it, and Draw never divides by it.
  key = {sprite, w, h, 0, 0, false, false};
  return true;
}

// The largest turned key, 48 x 48, has a diagonal of about 67.9 and so a side of 70, within the 72
// of the scratch texture. Raising kMaxTurnedSide means raising kScratchSide too.
int SpriteCopies::Side(const Key& key) {
  // The turned sprite's circle, and a pixel on each side for the rasteriser's rounding.
  return static_cast<int>(std::ceil(std::hypot(static_cast<float>(key.w), static_cast<float>(key.h)))) + 2;
}

SpriteCopies::Slot* SpriteCopies::Lookup(const Key& key) {
  if (slots_.empty()) return nullptr;
  // Linear probing; the mask wraps the index only because kSlots is a power of two. The loop ends
  // because Make leaves a quarter of the slots free, and no slot is freed singly, so a free one
  // proves the key absent.
  for (std::size_t i = Hash(key) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    Slot& s = slots_[i];
    if (!s.used || s.key == key) return &s;
  }
}

const SpriteCopies::Image* SpriteCopies::Find(const Key& key) const {
  const Slot* s = const_cast<SpriteCopies*>(this)->Lookup(key);
  // A slot can be in use with no image yet, while a scaled key is still being counted.
  return s && s->used && s->made ? &s->image : nullptr;
}

void SpriteCopies::Begin() {
  if (full_) Clear();
}

void SpriteCopies::Clear() {
  // The table keeps its size and the textures stay; old pixels remain in them until Draw or the
  // scratch copy overwrites a cell. Counts of asks are lost as well.
  for (Slot& s : slots_) s = Slot{};
  shelves_.clear();
  pagesOpen_ = 0;
  used_ = made_ = 0;
  full_ = false;
}

const SpriteCopies::Image* SpriteCopies::Make(const Key& key, SDL_Texture* atlasPage) {
  if (full_ || !atlasPage || !key.sprite) return nullptr;
  // The table is never resized after this, so pointers to slots and their images stay good.
  if (slots_.empty()) {  // room for everything, once
    slots_.resize(kSlots);
    shelves_.reserve(kShelves);
    pages_.reserve(kMaxPages);
    pixels_.reserve(static_cast<std::size_t>(kScratchSide) * kScratchSide);
  }
  Slot* slot = Lookup(key);
  if (slot->used && slot->made) return &slot->image;
  if (!slot->used) {
    // The limit is 1536 of 2048 slots, and keys still waiting to be scaled count towards it.
    if (used_ + 1 > kSlots / 4 * 3) {
      full_ = true;
      return nullptr;
    }
    slot->used = true;
    slot->key = key;
    ++used_;
  }
  // The first seven asks return null and the eighth makes the image; the count runs on across
  // frames until Clear.
  if (key.steps == 0 && ++slot->asked < kAsksBeforeScaling) return nullptr;
  // A turned image is drawn on a scratch square first: only the part that holds pixels is kept
  // (it is copied pixel by pixel, transparent ones too).
  SDL_Rect part{0, 0, key.w, key.h};
  SDL_Point offset{0, 0};
  if (key.steps != 0) {
    const int side = Side(key);
    if (!scratch_) {
      scratch_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kScratchSide, kScratchSide);
      if (!scratch_) {
        full_ = true;
        return nullptr;
      }
      // Without blending, the copy to the page replaces whatever an earlier image left there,
      // transparent pixels included.
      SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_NONE);
    }
    const SDL_Rect square{0, 0, side, side};
    SDL_SetRenderTarget(r_, scratch_);
    SDL_RenderSetClipRect(r_, &square);
    Draw(key, atlasPage, square);
    pixels_.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    int x0 = side, y0 = side, x1 = -1, y1 = -1;
    if (SDL_RenderReadPixels(r_, &square, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), side * 4) == 0) {
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
          if ((pixels_[static_cast<std::size_t>(y * side + x)] >> 24) != 0) {
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
    } else {
      // If the pixels can't be read back, the whole square is kept: larger to copy, but it shows
      // the same.
      x0 = y0 = 0, x1 = y1 = side - 1;
    }
    if (x1 < 0) {  // nothing shows
      // An empty result counts as made, so Find returns it with a null page and it is not drawn
      // again; it takes no page room.
      slot->made = true;
      slot->image = {nullptr, {0, 0, 0, 0}, {0, 0}};
      ++made_;
      return &slot->image;
    }
    part = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    offset = {x0, y0};
  }
  struct {
    int page, x, y;
  } place{};
  if (!Place(part.w, part.h, place.page, place.x, place.y)) {
    full_ = true;
    return nullptr;
  }
  // Place opens pages in order, so a missing page is always the next to append. If its texture
  // can't be made, full_ stops further calls until Clear resets the page count.
  if (place.page >= static_cast<int>(pages_.size())) {
    SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kPageSize, kPageSize);
    if (!t) {
      full_ = true;
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    pages_.push_back(t);
  }
  SDL_Texture* page = pages_[static_cast<std::size_t>(place.page)];
  const SDL_Rect cell{place.x, place.y, part.w, part.h};
  SDL_SetRenderTarget(r_, page);
  // The clip keeps edge pixels of this image out of neighbouring cells.
  SDL_RenderSetClipRect(r_, &cell);
  if (key.steps == 0) Draw(key, atlasPage, cell);
  else SDL_RenderCopy(r_, scratch_, &part, &cell);
  slot->made = true;
  slot->image = {page, cell, offset};
  ++made_;
  return &slot->image;
}

bool SpriteCopies::Place(int w, int h, int& page, int& x, int& y) {
  // The rounded height is tested, not h: 504 fits with its padding, 505 becomes 512 and does not.
  // Past this test, a freshly opened page always has room.
  if (w + 2 * kPadding > kPageSize || (h + 7) / 8 * 8 + 2 * kPadding > kPageSize) return false;
  // Shelves are of heights in steps of 8 pixels: the many sizes of one sprite an animation passes
  // through share a few. The lowest shelf it fits on.
  const int shelfH = (h + 7) / 8 * 8;
  Shelf* best = nullptr;
  // A height of 21 rounds to 24 and may use shelves of 24 or 32, so little height is wasted.
  for (Shelf& s : shelves_)
    if (shelfH <= s.h && s.h <= shelfH + 8 && s.x + w + kPadding <= kPageSize && (!best || s.h < best->h)) best = &s;
  if (!best && shelves_.size() < kShelves) {
    for (int p = 0; p < kMaxPages && !best; ++p) {
      // Opening a page sets its top here, which is why Clear need not reset pageTop_.
      if (p == pagesOpen_) pageTop_[pagesOpen_++] = kPadding;
      if (pageTop_[p] + shelfH + kPadding > kPageSize) continue;
      shelves_.push_back({p, pageTop_[p], shelfH, kPadding});
      pageTop_[p] += shelfH + kPadding;
      best = &shelves_.back();
    }
  }
  if (!best) return false;
  page = best->page;
  x = best->x;
  y = best->y;
  best->x += w + kPadding;
  return true;
}

// Expects the render target and clip to be set already. Leaves the atlas page with blending on and
// its colour and alpha mods at 255, so a caller that tints must set them again.
void SpriteCopies::Draw(const Key& key, SDL_Texture* atlasPage, const SDL_Rect& cell) {
  // With blending on, a fill of zero alpha would change nothing; turned off, it wipes the cell.
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
  SDL_RenderFillRect(r_, &cell);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  // The texels as they are: tint and fading come with each copy.
  SDL_SetTextureColorMod(atlasPage, 255, 255, 255);
  SDL_SetTextureAlphaMod(atlasPage, 255);
  SDL_SetTextureBlendMode(atlasPage, SDL_BLENDMODE_NONE);
  const SDL_Rect& src = key.sprite->rect;
  if (key.steps == 0) {
    SDL_RenderCopy(r_, atlasPage, &src, &cell);
  } else if (key.step % (key.steps / 4) != 0) {
    // The quad as the renderer's triangles draw it, around the cell's centre.
    int pw = 1, ph = 1;
    SDL_QueryTexture(atlasPage, nullptr, nullptr, &pw, &ph);
    const float a = static_cast<float>(key.step) * 2 * std::numbers::pi_v<float> / static_cast<float>(key.steps);
    const float ca = std::cos(a), sa = std::sin(a);
    const float cx = static_cast<float>(cell.x) + static_cast<float>(cell.w) / 2;
    const float cy = static_cast<float>(cell.y) + static_cast<float>(cell.h) / 2;
    const float w = static_cast<float>(key.w), h = static_cast<float>(key.h);
    constexpr float kUnit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4]{};
    for (int i = 0; i < 4; ++i) {
      const float px = kUnit[i][0], py = kUnit[i][1];
      const float lx = (px - 0.5f) * w, ly = (py - 0.5f) * h;  // y up, turned counter-clockwise
      v[i].position = {cx + lx * ca - ly * sa, cy - (lx * sa + ly * ca)};
      v[i].color = {255, 255, 255, 255};
      // Corners count y upwards while texture rows run downwards, so the unflipped case is the one
      // that inverts py.
      const float u = key.flipX ? 1 - px : px, t = key.flipY ? py : 1 - py;
      v[i].tex_coord = {(static_cast<float>(src.x) + u * static_cast<float>(src.w)) / static_cast<float>(pw),
                        (static_cast<float>(src.y) + t * static_cast<float>(src.h)) / static_cast<float>(ph)};
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, atlasPage, v, 4, indices, 6);
  } else {
    // SDL takes an upright quad for a plain copy and would lose a quarter turn or a flip.
    const float w = static_cast<float>(key.w), h = static_cast<float>(key.h);
    const SDL_FRect dst{static_cast<float>(cell.x) + (static_cast<float>(cell.w) - w) / 2,
                        static_cast<float>(cell.y) + (static_cast<float>(cell.h) - h) / 2, w, h};
    int flip = SDL_FLIP_NONE;
    if (key.flipX) flip |= SDL_FLIP_HORIZONTAL;
    if (key.flipY) flip |= SDL_FLIP_VERTICAL;
    // SDL turns clockwise for positive angles and the steps run counter-clockwise, hence the
    // minus: step 54 of 216 gives -90.
    const double degrees = -360.0 * key.step / key.steps;
    SDL_RenderCopyExF(r_, atlasPage, &src, &dst, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
  }
  SDL_SetTextureBlendMode(atlasPage, SDL_BLENDMODE_BLEND);
}

}  // namespace eng::sdl
