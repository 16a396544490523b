#include "engine/sdl/TurnedSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace eng::sdl {

namespace {
constexpr int kPadding = 1;
}  // namespace

TurnedSprites::~TurnedSprites() {
  for (SDL_Texture* t : pages_) SDL_DestroyTexture(t);
}

bool TurnedSprites::KeyFor(const AtlasSprite* sprite, float w, float h, float degrees, bool flipX, bool flipY,
                           Key& key) {
  if (!sprite || degrees == 0 || !std::isfinite(degrees)) return false;
  const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
  if (iw < 1 || ih < 1 || iw > kMaxSide || ih > kMaxSide) return false;
  // A corner at radius r moves r * step / 2 at most when the turn is rounded to a step: 2 pi r
  // steps keep it within half a pixel. A multiple of four, so quarter turns fall on steps.
  const float r = 0.5f * std::hypot(static_cast<float>(iw), static_cast<float>(ih));
  const int steps = (static_cast<int>(std::ceil(2 * std::numbers::pi_v<float> * r)) + 3) / 4 * 4;
  float turn = std::fmod(degrees, 360.0f);
  if (turn < 0) turn += 360;
  key.sprite = sprite;
  key.w = iw;
  key.h = ih;
  key.steps = steps;
  key.step = static_cast<int>(std::lround(turn / 360.0f * static_cast<float>(steps))) % steps;
  key.flipX = flipX;
  key.flipY = flipY;
  return true;
}

int TurnedSprites::Side(const Key& key) {
  // The turned sprite's circle, and a pixel on each side for the rasteriser's rounding.
  return static_cast<int>(std::ceil(std::hypot(static_cast<float>(key.w), static_cast<float>(key.h)))) + 2;
}

std::size_t TurnedSprites::KeyHash::operator()(const Key& k) const noexcept {
  std::size_t h = std::hash<const void*>()(k.sprite);
  for (int v : {k.w, k.h, k.step, k.steps, (k.flipX ? 1 : 0) | (k.flipY ? 2 : 0)})
    h = h * 1000003u ^ static_cast<std::size_t>(v);
  return h;
}

const TurnedSprites::Image* TurnedSprites::Find(const Key& key) const {
  const auto it = images_.find(key);
  return it == images_.end() ? nullptr : &it->second;
}

void TurnedSprites::Begin() {
  if (full_) Clear();
}

void TurnedSprites::Clear() {
  images_.clear();
  packer_.reset();
  full_ = false;
}

const TurnedSprites::Image* TurnedSprites::Make(const Key& key, SDL_Texture* atlasPage) {
  if (full_ || !atlasPage) return nullptr;
  if (!packer_) packer_ = std::make_unique<ShelfPacker>(kPageSize, kPadding);
  const int side = Side(key);
  const ShelfPacker::Place place = packer_->Add(side, side);
  if (place.page >= kMaxPages) {
    full_ = true;
    return nullptr;
  }
  if (place.page >= static_cast<int>(pages_.size())) {
    SDL_Texture* t =
        SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kPageSize, kPageSize);
    if (!t) {
      full_ = true;
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    pages_.push_back(t);
  }
  SDL_Texture* page = pages_[static_cast<std::size_t>(place.page)];
  const SDL_Rect cell{place.x, place.y, side, side};
  SDL_SetRenderTarget(r_, page);
  SDL_RenderSetClipRect(r_, &cell);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
  SDL_RenderFillRect(r_, &cell);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);

  // The quad as the renderer's triangles draw it, around the cell's centre, in its texels as they
  // are: tint and fading come with each copy.
  int pw = 1, ph = 1;
  SDL_QueryTexture(atlasPage, nullptr, nullptr, &pw, &ph);
  const SDL_Rect& src = key.sprite->rect;
  const float a = static_cast<float>(key.step) * 2 * std::numbers::pi_v<float> / static_cast<float>(key.steps);
  const float ca = std::cos(a), sa = std::sin(a);
  const float cx = static_cast<float>(cell.x) + static_cast<float>(side) / 2;
  const float cy = static_cast<float>(cell.y) + static_cast<float>(side) / 2;
  const float w = static_cast<float>(key.w), h = static_cast<float>(key.h);
  constexpr float kUnit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SDL_Vertex v[4]{};
  for (int i = 0; i < 4; ++i) {
    const float px = kUnit[i][0], py = kUnit[i][1];
    const float lx = (px - 0.5f) * w, ly = (py - 0.5f) * h;  // y up, turned counter-clockwise
    v[i].position = {cx + lx * ca - ly * sa, cy - (lx * sa + ly * ca)};
    v[i].color = {255, 255, 255, 255};
    const float u = key.flipX ? 1 - px : px, t = key.flipY ? py : 1 - py;
    v[i].tex_coord = {(static_cast<float>(src.x) + u * static_cast<float>(src.w)) / static_cast<float>(pw),
                      (static_cast<float>(src.y) + t * static_cast<float>(src.h)) / static_cast<float>(ph)};
  }
  SDL_SetTextureColorMod(atlasPage, 255, 255, 255);
  SDL_SetTextureAlphaMod(atlasPage, 255);
  SDL_SetTextureBlendMode(atlasPage, SDL_BLENDMODE_NONE);
  if (key.step % (key.steps / 4) != 0) {
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, atlasPage, v, 4, indices, 6);
  } else {
    // SDL takes an upright quad for a plain copy and would lose a quarter turn or a flip.
    const SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
    int flip = SDL_FLIP_NONE;
    if (key.flipX) flip |= SDL_FLIP_HORIZONTAL;
    if (key.flipY) flip |= SDL_FLIP_VERTICAL;
    const double degrees = -360.0 * key.step / key.steps;
    SDL_RenderCopyExF(r_, atlasPage, &src, &dst, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
  }
  SDL_SetTextureBlendMode(atlasPage, SDL_BLENDMODE_BLEND);
  // Copied pixel by pixel, transparent ones too: only the part that holds pixels is kept.
  Image image{page, cell, {0, 0}};
  pixels_.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  if (SDL_RenderReadPixels(r_, &cell, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), side * 4) == 0) {
    int x0 = side, y0 = side, x1 = -1, y1 = -1;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if ((pixels_[static_cast<std::size_t>(y * side + x)] >> 24) != 0) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    image.offset = x1 < 0 ? SDL_Point{0, 0} : SDL_Point{x0, y0};
    image.rect = x1 < 0 ? SDL_Rect{cell.x, cell.y, 0, 0} : SDL_Rect{cell.x + x0, cell.y + y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  return &images_.emplace(key, image).first->second;
}

}  // namespace eng::sdl
