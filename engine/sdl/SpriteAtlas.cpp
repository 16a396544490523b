#include "engine/sdl/SpriteAtlas.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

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


// Copies a sprite's edge pixels one pixel outwards into the padding, so linear filtering at the
// edge of a tile samples the tile itself and neighbouring tiles meet without a seam.
void Extrude(SDL_Surface* page, const SDL_Rect& r) {
  auto px = [page](int x, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(page->pixels) + y * page->pitch) + x;
  };
  const int x0 = r.x, y0 = r.y, x1 = r.x + r.w - 1, y1 = r.y + r.h - 1;
  if (x0 < 1 || y0 < 1 || x1 + 1 >= page->w || y1 + 1 >= page->h) return;
  for (int y = y0; y <= y1; ++y) {
    *px(x0 - 1, y) = *px(x0, y);
    *px(x1 + 1, y) = *px(x1, y);
  }
  for (int x = x0 - 1; x <= x1 + 1; ++x) {
    *px(x, y0 - 1) = *px(x, y0);
    *px(x, y1 + 1) = *px(x, y1);
  }
}

// Whether every pixel of the sprite is opaque, and whether they are all one colour (RGBA32: the
// bytes are R, G, B, A).
void ClassifyPixels(SDL_Surface* s, AtlasSprite& a) {
  if (SDL_MUSTLOCK(s) || s->format->format != SDL_PIXELFORMAT_RGBA32 || s->w <= 0 || s->h <= 0) return;
  const auto* base = static_cast<const Uint8*>(s->pixels);
  Uint32 first;
  std::memcpy(&first, base, 4);
  bool opaque = true, uniform = true;
  for (int y = 0; y < s->h && opaque; ++y) {
    const Uint8* row = base + y * s->pitch;
    for (int x = 0; x < s->w && opaque; ++x) {
      opaque = row[x * 4 + 3] == 255;
      uniform = uniform && std::memcmp(row + x * 4, &first, 4) == 0;
    }
  }
  a.opaque = opaque;
  if (opaque && uniform) {
    a.solid = true;
    a.solidColor = {base[0], base[1], base[2], base[3]};
  }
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

// ---------------------------------------------------------------- atlas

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
  for (auto* t : pages_) SDL_DestroyTexture(t);
  pages_.clear();
  sprites_.clear();
}

const AtlasSprite* SpriteAtlas::Find(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

namespace {

SDL_Surface* Rasterise(const std::filesystem::path& path, float rasterScale, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto native = SvgNativeSize(text);
  if (!native) {
    error = "no width and height";
    return nullptr;
  }
  const SDL_Point px = SpriteAtlas::RasterSize(*native, rasterScale);
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, px.x, px.y) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (s && s->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    s = c;
  }
  if (!s) error = std::string("cannot rasterise: ") + SDL_GetError();
  return s;
}

}  // namespace

RasterisedArt::~RasterisedArt() {
  for (auto& s : sprites) SDL_FreeSurface(s.surface);
}

std::unique_ptr<RasterisedArt> RasteriseArt(const std::filesystem::path& folder, float rasterScale) {
  auto art = std::make_unique<RasterisedArt>();
  art->folder = folder;
  art->rasterScale = rasterScale;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".svg") files.push_back(e.path());
  if (ec) {
    LogWarning("sprites: cannot read the art folder ", folder.string(), ": ", ec.message());
    return art;
  }
  std::sort(files.begin(), files.end());

  // Rasterising is most of the start-up time; the files are independent, so a few threads share them.
  std::vector<SDL_Surface*> surfaces(files.size(), nullptr);
  std::vector<std::string> errors(files.size());
  std::atomic<std::size_t> nextFile{0};
  auto work = [&] {
    for (std::size_t i; (i = nextFile.fetch_add(1)) < files.size();) surfaces[i] = Rasterise(files[i], rasterScale, errors[i]);
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < files.size(); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!surfaces[i]) {
      LogWarning("sprites: ", files[i].filename().string(), " skipped: ", errors[i]);
      continue;
    }
    art->sprites.push_back({files[i].stem().string(), surfaces[i]});
  }
  return art;
}

int SpriteAtlas::Build(const std::filesystem::path& folder, float rasterScale) {
  return Build(RasteriseArt(folder, rasterScale));
}

int SpriteAtlas::Build(std::unique_ptr<RasterisedArt> art) {
  Clear();
  folder_ = art->folder;
  rasterScale_ = art->rasterScale;
  auto& loaded = art->sprites;
  std::vector<PackRect> rects;
  for (const auto& l : loaded) rects.push_back({l.surface->w, l.surface->h});

  int pageSize = kMaxPageSize;
  SDL_RendererInfo info;
  bool software = false;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (info.max_texture_width > 0) pageSize = std::min(pageSize, info.max_texture_width);
    if (info.max_texture_height > 0) pageSize = std::min(pageSize, info.max_texture_height);
  }
  const auto pageSizes = PackShelves(rects, pageSize, kPadding);
  std::vector<SDL_Surface*> pageSurfaces;
  for (auto sz : pageSizes) {
    SDL_Surface* p = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, sz.x), std::max(1, sz.y), 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (p) SDL_FillRect(p, nullptr, 0);
    pageSurfaces.push_back(p);
  }
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    SDL_Surface* p = pageSurfaces[static_cast<std::size_t>(rects[i].page)];
    SDL_Rect dst{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
    if (p) {
      SDL_SetSurfaceBlendMode(loaded[i].surface, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(loaded[i].surface, nullptr, p, &dst);
      Extrude(p, dst);
      AtlasSprite& a = sprites_[loaded[i].name];
      a = {rects[i].page, dst};
      if (software) ClassifyPixels(loaded[i].surface, a);  // only its drawing uses it
    }
  }
  art.reset();  // the sprite surfaces, before the page textures are made
  for (SDL_Surface* p : pageSurfaces) {
    // The software renderer's fast blenders take ARGB to ARGB; any other pair takes a slow path.
    if (software && p) {
      if (SDL_Surface* c = SDL_ConvertSurfaceFormat(p, SDL_PIXELFORMAT_ARGB8888, 0)) {
        SDL_FreeSurface(p);
        p = c;
      }
    }
    SDL_Texture* t = p ? SDL_CreateTextureFromSurface(renderer_, p) : nullptr;
    if (!t) LogWarning("sprites: cannot create an atlas texture: ", SDL_GetError());
    if (t) {
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      // The software renderer filters a scaled copy through a temporary surface of its size, per
      // copy, which costs more than a frame can spend: it samples the nearest texel instead.
      SDL_SetTextureScaleMode(t, software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    pages_.push_back(t);
    if (p) SDL_FreeSurface(p);
  }
  // Drop sprites whose page could not be made.
  for (auto it = sprites_.begin(); it != sprites_.end();)
    it = pages_[static_cast<std::size_t>(it->second.page)] ? std::next(it) : sprites_.erase(it);
  return static_cast<int>(sprites_.size());
}

}  // namespace eng::sdl
