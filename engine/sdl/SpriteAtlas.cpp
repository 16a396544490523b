#include "engine/sdl/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/Log.h"

namespace eng::sdl {

namespace {

std::optional<float> ReadAttr(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=";
  auto at = tag.find(key);
  if (at == std::string::npos) return std::nullopt;
  at += key.size();
  if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) return std::nullopt;
  const char quote = tag[at];
  auto end = tag.find(quote, at + 1);
  if (end == std::string::npos) return std::nullopt;
  const std::string v = tag.substr(at + 1, end - at - 1);
  if (v.find('%') != std::string::npos) return std::nullopt;
  char* stop = nullptr;
  float f = std::strtof(v.c_str(), &stop);
  if (stop == v.c_str() || !(f > 0) || !std::isfinite(f)) return std::nullopt;
  return f;
}

}  // namespace

// ---------------------------------------------------------------- packing

std::vector<SDL_Point> PackShelves(std::vector<PackRect>& rects, int pageSize, int padding) {
  std::vector<std::size_t> order(rects.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return rects[a].h > rects[b].h;
  });
  std::vector<SDL_Point> pages;
  int page = -1, shelfX = 0, shelfY = 0, shelfH = 0;
  const int usable = pageSize - 2 * padding;
  for (std::size_t i : order) {
    PackRect& r = rects[i];
    if (r.w > usable || r.h > usable) {  // its own page
      r.page = static_cast<int>(pages.size());
      r.x = padding;
      r.y = padding;
      pages.push_back({r.w + 2 * padding, r.h + 2 * padding});
      page = -1;  // the next small one opens a fresh shared page after this one
      continue;
    }
    if (page >= 0 && shelfX + r.w + padding > pageSize) {  // next shelf
      shelfY += shelfH + padding;
      shelfX = padding;
      shelfH = 0;
    }
    if (page < 0 || shelfY + r.h + padding > pageSize) {  // next page
      page = static_cast<int>(pages.size());
      pages.push_back({0, 0});
      shelfX = padding;
      shelfY = padding;
      shelfH = 0;
    }
    r.page = page;
    r.x = shelfX;
    r.y = shelfY;
    shelfX += r.w + padding;
    shelfH = std::max(shelfH, r.h);
    auto& ps = pages[static_cast<std::size_t>(page)];
    ps.x = std::max(ps.x, shelfX);
    ps.y = std::max(ps.y, shelfY + r.h + padding);
  }
  return pages;
}

std::optional<SDL_FPoint> SvgNativeSize(const std::string& svgText) {
  auto start = svgText.find("<svg");
  if (start == std::string::npos) return std::nullopt;
  auto end = svgText.find('>', start);
  if (end == std::string::npos) return std::nullopt;
  std::string tag = svgText.substr(start, end - start);
  for (char& c : tag)
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  auto w = ReadAttr(tag, "width"), h = ReadAttr(tag, "height");
  if (w && h) return SDL_FPoint{*w, *h};
  const std::string key = " viewBox=\"";
  auto at = tag.find(key);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream in(tag.substr(at + key.size()));
  float x0, y0, vw, vh;
  if (!(in >> x0 >> y0 >> vw >> vh) || !(vw > 0) || !(vh > 0)) return std::nullopt;
  return SDL_FPoint{vw, vh};
}

// ---------------------------------------------------------------- packing one at a time

ShelfPacker::Place ShelfPacker::Add(int w, int h) {
  const int usable = pageSize_ - 2 * padding_;
  Place p;
  // Too big for a page, or a quarter of one (a background): a page of its own, of its size.
  if (w > usable || h > usable || static_cast<long long>(w) * h * 4 > static_cast<long long>(usable) * usable) {
    p.page = static_cast<int>(pages_.size());
    p.x = p.y = padding_;
    p.newPage = true;
    pages_.push_back({{w + 2 * padding_, h + 2 * padding_}, true, 0, {}});
    return p;
  }
  // The lowest shelf it fits on; a new shelf rather than one that would waste half its height.
  Shelf* best = nullptr;
  int bestPage = -1;
  for (std::size_t pi = 0; pi < pages_.size(); ++pi) {
    Page& pg = pages_[pi];
    if (pg.own) continue;
    for (Shelf& s : pg.shelves)
      if (h <= s.h && s.x + w + padding_ <= pageSize_ && (!best || s.h < best->h)) {
        best = &s;
        bestPage = static_cast<int>(pi);
      }
  }
  auto onShelf = [&] {
    p = {bestPage, best->x, best->y, false};
    best->x += w + padding_;
    return p;
  };
  if (best && (best->h - h) * 2 <= best->h) return onShelf();
  for (std::size_t pi = 0; pi < pages_.size(); ++pi) {
    Page& pg = pages_[pi];
    if (pg.own || pg.top + h + padding_ > pageSize_) continue;
    pg.shelves.push_back({pg.top, h, padding_ + w + padding_});
    p = {static_cast<int>(pi), padding_, pg.top, false};
    pg.top += h + padding_;
    return p;
  }
  if (best) return onShelf();
  p = {static_cast<int>(pages_.size()), padding_, padding_, true};
  pages_.push_back({{pageSize_, pageSize_}, false, padding_ + h + padding_, {{padding_, h, padding_ + w + padding_}}});
  return p;
}

// ---------------------------------------------------------------- atlas

namespace {

// Whether every pixel is opaque, and whether they are all one colour (RGBA32: the bytes are R, G,
// B, A).
void ClassifyPixels(const std::vector<Uint32>& px, AtlasSprite& a) {
  if (px.empty()) return;
  bool opaque = true, uniform = true;
  for (Uint32 p : px) {
    const auto* b = reinterpret_cast<const Uint8*>(&p);
    if (b[3] != 255) {
      opaque = false;
      break;
    }
    uniform = uniform && p == px[0];
  }
  a.opaque = opaque;
  if (opaque && uniform) {
    const auto* b = reinterpret_cast<const Uint8*>(px.data());
    a.solid = true;
    a.solidColor = {b[0], b[1], b[2], b[3]};
  }
}

// The sprite with a one-pixel border copied from its edge pixels, so linear filtering at the edge
// of a tile samples the tile itself and neighbouring tiles meet without a seam.
void Extruded(const std::vector<Uint32>& px, int w, int h, std::vector<Uint32>& out) {
  const int pw = w + 2;
  out.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(h + 2));
  for (int y = -1; y <= h; ++y) {
    const Uint32* src = px.data() + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * static_cast<std::size_t>(w);
    Uint32* dst = out.data() + static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(pw);
    dst[0] = src[0];
    std::memcpy(dst + 1, src, static_cast<std::size_t>(w) * 4);
    dst[w + 1] = src[w - 1];
  }
}

}  // namespace

SDL_Point SpriteAtlas::RasterSize(SDL_FPoint native, float rasterScale) {
  // Screen-sized art (backgrounds) is smooth: never above its native size, which saves most of
  // the texture memory in a big window.
  if (std::max(native.x, native.y) > kLargeNative) rasterScale = std::min(rasterScale, 1.0f);
  float w = std::max(1.0f, native.x * rasterScale), h = std::max(1.0f, native.y * rasterScale);
  const float big = std::max(w, h);
  if (big > kMaxPageSize) {
    w *= kMaxPageSize / big;
    h *= kMaxPageSize / big;
  }
  return {std::max(1, static_cast<int>(std::lround(w))), std::max(1, static_cast<int>(std::lround(h)))};
}

void SpriteAtlas::Clear() {
  Evict();
  sprites_.clear();
  source_.reset();
}

void SpriteAtlas::Evict() {
  DropOutgrown();
  for (const Page& p : pages_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  pages_.clear();
  packer_ = std::make_unique<ShelfPacker>(pageSize_, kPadding);
  for (auto& [name, slot] : sprites_) slot.packed = false;
  packed_ = 0;
  pageBytes_ = 0;
  std::vector<Uint32>().swap(pixels_);
  std::vector<Uint32>().swap(padded_);
  std::vector<Uint32>().swap(converted_);
}

void SpriteAtlas::DropOutgrown() {
  for (SDL_Texture* t : outgrown_) SDL_DestroyTexture(t);
  outgrown_.clear();
}

void SpriteAtlas::DropBigSpritesExcept(const std::vector<const std::string*>& inUse) {
  for (std::size_t i = 0; i < pages_.size() && i < static_cast<std::size_t>(packer_->pageCount()); ++i) {
    Page& pg = pages_[i];
    if (!pg.texture || pg.slots.size() != 1) continue;
    const SDL_Point full = packer_->pageSize(static_cast<int>(i));
    if (full.x == pageSize_ && full.y == pageSize_) continue;  // shared
    Slot& slot = *pg.slots.front();
    if (std::any_of(inUse.begin(), inUse.end(), [&](const std::string* n) { return *n == *slot.name; })) continue;
    SDL_DestroyTexture(pg.texture);
    pageBytes_ -= static_cast<std::size_t>(pg.size.x) * static_cast<std::size_t>(pg.size.y) * 4;
    pg = Page{};
    slot.packed = false;
    --packed_;
  }
}

int SpriteAtlas::Build(const std::filesystem::path& folder, float rasterScale, const std::filesystem::path& cacheFolder) {
  return Build(ArtSource::Start(folder, rasterScale, cacheFolder));
}

int SpriteAtlas::Build(std::shared_ptr<ArtSource> source) {
  Clear();
  SDL_RendererInfo info;
  pageSize_ = kPageSize;
  software_ = false;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (info.max_texture_width > 0) pageSize_ = std::min(pageSize_, info.max_texture_width);
    if (info.max_texture_height > 0) pageSize_ = std::min(pageSize_, info.max_texture_height);
  }
  packer_ = std::make_unique<ShelfPacker>(pageSize_, kPadding);
  source_ = std::move(source);
  folder_ = source_->folder();
  rasterScale_ = source_->rasterScale();
  const auto& names = source_->names();
  for (std::size_t i = 0; i < names.size(); ++i) sprites_[names[i]].index = static_cast<int>(i);
  for (auto& [name, slot] : sprites_) slot.name = &name;
  return spriteCount();
}

bool SpriteAtlas::Has(const std::string& name) const {
  auto it = sprites_.find(name);
  return it != sprites_.end() && !it->second.failed;
}

const AtlasSprite* SpriteAtlas::Find(const std::string& name) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) return nullptr;
  Slot& slot = it->second;
  if (slot.packed) return &slot.sprite;
  if (slot.failed || !source_) return nullptr;
  int w = 0, h = 0;
  if (!source_->Pixels(slot.index, pixels_, w, h) || !Pack(slot, pixels_, w, h)) {
    slot.failed = true;
    return nullptr;
  }
  return &slot.sprite;
}

void SpriteAtlas::Prefetch(const std::vector<const std::string*>& names) const {
  if (!source_) return;
  std::vector<int> wanted;
  std::vector<const std::string*> missing;
  for (const std::string* n : names) {
    auto it = sprites_.find(*n);
    if (it == sprites_.end() || it->second.packed || it->second.failed) continue;
    if (std::find(wanted.begin(), wanted.end(), it->second.index) != wanted.end()) continue;
    wanted.push_back(it->second.index);
    missing.push_back(n);
  }
  if (missing.empty()) return;
  source_->Want(wanted);  // the workers take them from the end of the list, this thread from the start
  // Where the sprites of known size will go: each page's texture is then made once at the size
  // they need, not grown sprite by sprite.
  ShelfPacker trial = *packer_;
  for (int i : wanted) {
    int w = 0, h = 0;
    if (!source_->StoredSize(i, w, h)) break;  // the places after it depend on its size
    const ShelfPacker::Place at = trial.Add(w, h);
    if (static_cast<std::size_t>(at.page) >= pages_.size()) pages_.resize(static_cast<std::size_t>(at.page) + 1);
    SDL_Point& r = pages_[static_cast<std::size_t>(at.page)].reserved;
    r = {std::max(r.x, at.x + w + kPadding), std::max(r.y, at.y + h + kPadding)};
  }
  for (const std::string* n : missing) Find(*n);
  for (Page& p : pages_) p.reserved = {0, 0};
  while (!pages_.empty() && !pages_.back().texture && static_cast<int>(pages_.size()) > packer_->pageCount())
    pages_.pop_back();  // reserved for sprites that could not be packed
}

bool SpriteAtlas::MakeRoom(int index, SDL_Point need) const {
  Page& pg = pages_[static_cast<std::size_t>(index)];
  if (pg.texture && need.x <= pg.size.x && need.y <= pg.size.y) return true;
  const SDL_Point full = packer_->pageSize(index);
  SDL_Point size = full;
  if (full.x == pageSize_ && full.y == pageSize_) {
    // A shared page: what is packed and about to be, in steps, growing by half at least.
    auto side = [&](int have, int want, int reserved, int most) {
      if (want <= have) return have;
      const int v = std::max({want, reserved, have + have / 2});
      return std::min(most, (v + kPageStep - 1) / kPageStep * kPageStep);
    };
    size = {side(pg.size.x, need.x, pg.reserved.x, full.x), side(pg.size.y, need.y, pg.reserved.y, full.y)};
  }
  // The software renderer's fast blenders take ARGB to ARGB; any other pair takes a slow path.
  SDL_Texture* t = SDL_CreateTexture(renderer_, software_ ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32,
                                     SDL_TEXTUREACCESS_STATIC, size.x, size.y);
  if (!t) {
    LogWarning("sprites: cannot create an atlas texture: ", SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // The software renderer filters a scaled copy through a temporary surface of its size, per
  // copy, which costs more than a frame can spend: it samples the nearest texel instead.
  SDL_SetTextureScaleMode(t, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  // The sprites of the outgrown texture go into the new one, read again from the source.
  for (auto it = pg.slots.begin(); it != pg.slots.end();) {
    Slot& moved = **it;
    int w = 0, h = 0;
    if (source_->Pixels(moved.index, moved_, w, h) && w == moved.sprite.rect.w && h == moved.sprite.rect.h &&
        Upload(t, moved.sprite.rect.x, moved.sprite.rect.y, moved_, w, h)) {
      ++it;
      continue;
    }
    moved.packed = false;  // packed again where there is room when next asked for
    --packed_;
    it = pg.slots.erase(it);
  }
  std::vector<Uint32>().swap(moved_);
  const auto bytes = [](SDL_Point s) { return static_cast<std::size_t>(s.x) * static_cast<std::size_t>(s.y) * 4; };
  pageBytes_ += bytes(size) - (pg.texture ? bytes(pg.size) : 0);
  // Drawing may hold the old one in a batch of this frame: it goes at the next frame's start.
  if (pg.texture) outgrown_.push_back(pg.texture);
  pg.texture = t;
  pg.size = size;
  return true;
}

bool SpriteAtlas::Upload(SDL_Texture* texture, int x, int y, const std::vector<Uint32>& pixels, int w, int h) const {
  Extruded(pixels, w, h, padded_);
  const int pw = w + 2, ph = h + 2;
  const SDL_Rect dst{x - 1, y - 1, pw, ph};
  const void* upload = padded_.data();
  if (software_) {
    converted_.resize(padded_.size());
    SDL_ConvertPixels(pw, ph, SDL_PIXELFORMAT_RGBA32, padded_.data(), pw * 4, SDL_PIXELFORMAT_ARGB8888,
                      converted_.data(), pw * 4);
    upload = converted_.data();
  }
  if (SDL_UpdateTexture(texture, &dst, upload, pw * 4) != 0) {
    LogWarning("sprites: cannot fill an atlas texture: ", SDL_GetError());
    return false;
  }
  return true;
}

bool SpriteAtlas::Pack(Slot& slot, const std::vector<Uint32>& pixels, int w, int h) const {
  const ShelfPacker::Place at = packer_->Add(w, h);
  if (static_cast<std::size_t>(at.page) >= pages_.size()) pages_.resize(static_cast<std::size_t>(at.page) + 1);
  if (!MakeRoom(at.page, {at.x + w + kPadding, at.y + h + kPadding})) return false;
  if (software_) ClassifyPixels(pixels, slot.sprite);  // only its drawing uses it
  if (!Upload(pages_[static_cast<std::size_t>(at.page)].texture, at.x, at.y, pixels, w, h)) return false;
  slot.sprite.page = at.page;
  slot.sprite.rect = {at.x, at.y, w, h};
  slot.packed = true;
  pages_[static_cast<std::size_t>(at.page)].slots.push_back(&slot);
  ++packed_;
  // The buffers are kept for the next sprite, but not at the size of a screen-sized one.
  if (padded_.capacity() > kKeptBufferPixels) {
    std::vector<Uint32>().swap(pixels_);
    std::vector<Uint32>().swap(padded_);
    std::vector<Uint32>().swap(converted_);
  }
  return true;
}

}  // namespace eng::sdl
