#pragma once
// The sprite atlas: the SVG art of a folder rasterised at one scale (ArtSource) and packed into
// texture pages as the sprites are first asked for, so a screen only pays for (and keeps) the art
// it draws.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sdl/ArtSource.h"

namespace eng::sdl {


// One rectangle to place in an atlas page.
struct PackRect {
  int w = 0, h = 0;
  int x = 0, y = 0, page = -1;
};
// Shelf packing, tallest first. Every rectangle gets a page and a position; a rectangle larger
// than a page gets a page of its own. Returns the size of each page (trimmed to what is used).
std::vector<SDL_Point> PackShelves(std::vector<PackRect>& rects, int pageSize, int padding);

// Shelf packing one rectangle at a time, into pages of one size; a rectangle too big for a page,
// or as big as a quarter of one, gets a page of its own, of its size.
class ShelfPacker {
 public:
  ShelfPacker(int pageSize, int padding) : pageSize_(pageSize), padding_(padding) {}
  struct Place {
    int page = -1, x = 0, y = 0;
    bool newPage = false;  // the place opened a page; its size is pageSize(page)
  };
  Place Add(int w, int h);
  SDL_Point pageSize(int page) const { return pages_[static_cast<std::size_t>(page)].size; }
  int pageCount() const { return static_cast<int>(pages_.size()); }

 private:
  struct Shelf {
    int y, h, x;
  };
  struct Page {
    SDL_Point size;
    bool own;  // holds one big rectangle
    int top;   // first free row under the shelves
    std::vector<Shelf> shelves;
  };
  int pageSize_, padding_;
  std::vector<Page> pages_;
};

// Reads the width and height of an SVG's root element (or its viewBox); nullopt if neither.
std::optional<SDL_FPoint> SvgNativeSize(const std::string& svgText);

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
  // For an atlas made before its renderer; before the first Build.
  void SetRenderer(SDL_Renderer* renderer) { renderer_ = renderer; }
  ~SpriteAtlas() { Clear(); }
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  // Takes the sprites of every .svg of the folder at `rasterScale` times its native size (within
  // limits); they are packed into textures on first use. Returns how many sprites there are;
  // files without a readable size are skipped (logged).
  int Build(const std::filesystem::path& folder, float rasterScale, const std::filesystem::path& cacheFolder = {});
  int Build(std::shared_ptr<ArtSource> source);
  void Clear();
  // Drops every page; sprites are packed again as they are asked for.
  void Evict();

  // Whether there is a sprite of this name (without packing it).
  bool Has(const std::string& name) const;
  // The sprite, packed into a page first if it is not yet.
  const AtlasSprite* Find(const std::string& name) const;
  // Packs these sprites now (those not packed yet), rasterising them side by side on the
  // source's threads: a first frame of many new sprites waits for the slowest, not the sum.
  void Prefetch(const std::vector<const std::string*>& names) const;
  SDL_Texture* page(int i) const { return pages_[static_cast<std::size_t>(i)].texture; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  int packedCount() const { return packed_; }
  // Bytes of the page textures (4 a texel).
  std::size_t pageBytes() const { return pageBytes_; }
  // Destroys the textures that pages outgrew (drawing may still have used them this frame).
  void DropOutgrown();
  // Empties the pages of one big sprite each (backgrounds) whose sprite is none of these: the art
  // of a screen left behind is given back, and packed again if the screen comes back.
  void DropBigSpritesExcept(const std::vector<const std::string*>& inUse);
  float rasterScale() const { return rasterScale_; }
  const std::filesystem::path& folder() const { return folder_; }
  const ArtSource* source() const { return source_.get(); }
  // Whether the source still rasterises in the background (then Prefetch is worth calling).
  bool rasterising() const { return source_ && !source_->settled(); }
  // Pixel size a sprite of this native size is rasterised at (the scale, capped).
  static SDL_Point RasterSize(SDL_FPoint native, float rasterScale);

  static constexpr int kMaxPageSize = 2048;
  static constexpr int kPageSize = 1024;  // shared pages; bigger sprites get a texture of their size
  static constexpr int kPadding = 2;
  static constexpr float kLargeNative = 512;  // native sizes above this are never rasterised larger
  static constexpr std::size_t kKeptBufferPixels = 256 * 256;
  // A shared page's texture covers what is packed in it, in steps of this many texels; it grows
  // by half at least when a sprite reaches past it.
  static constexpr int kPageStep = 64;

 private:
  struct Slot {
    int index = -1;  // in the source
    const std::string* name = nullptr;  // its key in sprites_
    bool packed = false, failed = false;
    AtlasSprite sprite;
  };
  // A page of the packer, and its texture: for a shared page only as big as what is packed in it.
  struct Page {
    SDL_Texture* texture = nullptr;
    SDL_Point size{0, 0};     // of the texture
    SDL_Point reserved{0, 0};  // what the sprites about to be packed will need
    std::vector<Slot*> slots;  // packed in it (the map's elements stay put)
  };
  bool Pack(Slot& slot, const std::vector<Uint32>& pixels, int w, int h) const;
  // The page's texture holds at least `need` (a new, bigger one takes over what the old held).
  bool MakeRoom(int page, SDL_Point need) const;
  bool Upload(SDL_Texture* texture, int x, int y, const std::vector<Uint32>& pixels, int w, int h) const;

  SDL_Renderer* renderer_;
  bool software_ = false;
  int pageSize_ = kPageSize;
  std::shared_ptr<ArtSource> source_;
  // Packing on first use changes these from Find, which drawing calls on a const atlas.
  mutable std::vector<Page> pages_;
  mutable std::vector<SDL_Texture*> outgrown_;
  mutable std::unordered_map<std::string, Slot> sprites_;
  mutable std::unique_ptr<ShelfPacker> packer_;
  mutable int packed_ = 0;
  mutable std::size_t pageBytes_ = 0;
  mutable std::vector<Uint32> pixels_, padded_, converted_, moved_;  // reused by every packing
  float rasterScale_ = 0;
  std::filesystem::path folder_;
};

}  // namespace eng::sdl
