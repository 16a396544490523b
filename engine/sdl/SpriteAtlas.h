#pragma once
// The sprite atlas: the SVG art of a folder rasterised at one scale and packed into texture pages.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::sdl {


// One rectangle to place in an atlas page.
struct PackRect {
  int w = 0, h = 0;
  int x = 0, y = 0, page = -1;
};
// Shelf packing, tallest first. Every rectangle gets a page and a position; a rectangle larger
// than a page gets a page of its own. Returns the size of each page (trimmed to what is used).
std::vector<SDL_Point> PackShelves(std::vector<PackRect>& rects, int pageSize, int padding);

// Reads the width and height of an SVG's root element (or its viewBox); nullopt if neither.
std::optional<SDL_FPoint> SvgNativeSize(const std::string& svgText);

// The art of a folder rasterised at one scale, not yet packed into textures. Made on any thread
// (no renderer needed), so start-up can rasterise while the window and the scene are being made.
struct RasterisedArt {
  struct Sprite {
    std::string name;
    SDL_Surface* surface;  // owned
  };
  std::filesystem::path folder;
  float rasterScale = 0;
  std::vector<Sprite> sprites;  // by file name; files that could not be read are left out (logged)

  RasterisedArt() = default;
  ~RasterisedArt();
  RasterisedArt(const RasterisedArt&) = delete;
  RasterisedArt& operator=(const RasterisedArt&) = delete;
};
std::unique_ptr<RasterisedArt> RasteriseArt(const std::filesystem::path& folder, float rasterScale);

struct AtlasSprite {
  int page = 0;
  SDL_Rect rect{};
  bool opaque = false;  // every pixel fully opaque
  bool solid = false;   // opaque and of one colour (solidColor)
  SDL_Color solidColor{255, 255, 255, 255};
};

class SpriteAtlas {
 public:
  explicit SpriteAtlas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~SpriteAtlas() { Clear(); }
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  // Rasterises every .svg of the folder at `rasterScale` times its native size (within limits)
  // and packs them into textures. Returns how many sprites were loaded; bad files are skipped.
  int Build(const std::filesystem::path& folder, float rasterScale);
  int Build(std::unique_ptr<RasterisedArt> art);  // packs art rasterised before
  void Clear();

  const AtlasSprite* Find(const std::string& name) const;
  SDL_Texture* page(int i) const { return pages_[static_cast<std::size_t>(i)]; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  float rasterScale() const { return rasterScale_; }
  const std::filesystem::path& folder() const { return folder_; }
  // Pixel size a sprite of this native size is rasterised at (the scale, capped).
  static SDL_Point RasterSize(SDL_FPoint native, float rasterScale);

  static constexpr int kMaxPageSize = 2048;
  static constexpr int kPadding = 2;
  static constexpr float kLargeNative = 512;  // native sizes above this are never rasterised larger

 private:
  SDL_Renderer* renderer_;
  std::vector<SDL_Texture*> pages_;
  std::unordered_map<std::string, AtlasSprite> sprites_;
  float rasterScale_ = 0;
  std::filesystem::path folder_;
};

}  // namespace eng::sdl
