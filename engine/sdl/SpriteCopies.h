#pragma once
// Sprites as SDL's software renderer draws them fastest: turned or scaled once into pages of their
// own, then copied pixel for pixel. SDL rasterises a turned quad pixel by pixel, many times slower
// than it copies (a burst of a few hundred spinning stars was the heaviest thing a frame drew), and
// scales a copy texel by texel every time (the board's blocks are drawn at about half the size
// they are rasterised at).
//
// A turn is rounded to the nearest of enough angles that no corner moves by more than half a pixel;
// a scaled image is the very copy SDL would make. The images live in a table of fixed size and a
// few pages: when either fills up, the cache starts again at the next frame.
#include <SDL.h>

#include <cstddef>
#include <vector>

#include "engine/sdl/SpriteAtlas.h"

namespace eng::sdl {

class SpriteCopies {
 public:
  static constexpr int kMaxTurnedSide = 48;   // drawn size (output pixels) up to which a turn is kept
  static constexpr int kMaxScaledSide = 200;  // and a scaled copy
  static constexpr int kPageSize = 512;
  static constexpr int kMaxPages = 4;
  static constexpr std::size_t kSlots = 2048;  // table slots; three quarters may be used
  static constexpr std::size_t kShelves = 512;
  static constexpr int kAsksBeforeScaling = 8;
  static constexpr int kScratchSide = 72;  // holds the square of any turned image

  // One sprite as drawn: its size in whole output pixels and its turn as a step of `steps` a full
  // turn (no steps: upright).
  struct Key {
    const AtlasSprite* sprite = nullptr;
    int w = 0, h = 0, step = 0, steps = 0;
    bool flipX = false, flipY = false;
    bool operator==(const Key&) const = default;
  };
  // Where to copy it from: the part of its square (turned: of side Side(key), around the sprite's
  // centre; upright: its own w x h) that holds pixels, and where that part lies in it. Empty (no
  // page) when nothing shows.
  struct Image {
    SDL_Texture* page = nullptr;
    SDL_Rect rect{};
    SDL_Point offset{};
  };

  explicit SpriteCopies(SDL_Renderer* renderer) : r_(renderer) {}
  // For copies made before their renderer (a window's renderer made in the background); before use.
  void SetRenderer(SDL_Renderer* renderer) { r_ = renderer; }
  ~SpriteCopies();
  SpriteCopies(const SpriteCopies&) = delete;
  SpriteCopies& operator=(const SpriteCopies&) = delete;

  // The key of a sprite drawn `w` x `h` output pixels turned by `degrees` (not a quarter turn);
  // false when it is too big or too small to keep.
  static bool TurnedKey(const AtlasSprite* sprite, float w, float h, float degrees, bool flipX, bool flipY, Key& key);
  // The key of an upright sprite copied at `w` x `h` whole pixels; false when it needs no scaling
  // or is too big to keep.
  static bool ScaledKey(const AtlasSprite* sprite, int w, int h, Key& key);
  // The side of the square a turned key's image covers.
  static int Side(const Key& key);

  // The image of a key, if it has been made.
  const Image* Find(const Key& key) const;
  // Makes the image of a key from its atlas page: a turned one at once, a scaled one when it has
  // been asked for a few times (a size an animation passes through is copied as it is).
  // Null when it is not made. Changes the render target and the clip: the caller sets them back.
  const Image* Make(const Key& key, SDL_Texture* atlasPage);
  // At the start of a frame: a cache that filled up starts again.
  void Begin();
  // Forgets every image (the atlas was built again: its sprites are new).
  void Clear();
  std::size_t imageCount() const { return made_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }

 private:
  struct Slot {
    Key key;
    Image image;
    int asked = 0;
    bool used = false, made = false;
  };
  Slot* Lookup(const Key& key);  // the key's slot, or the empty one it would take
  // Shelf packing into the pages, in room reserved once: false when nothing more fits.
  bool Place(int w, int h, int& page, int& x, int& y);
  struct Shelf {
    int page, y, h, x;
  };
  void Draw(const Key& key, SDL_Texture* atlasPage, const SDL_Rect& cell);

  SDL_Renderer* r_;
  std::vector<Slot> slots_;          // kSlots, from the first image on
  std::vector<SDL_Texture*> pages_;  // kept when the cache starts again
  SDL_Texture* scratch_ = nullptr;   // where a turned image is drawn before it is trimmed
  std::vector<Shelf> shelves_;
  int pageTop_[kMaxPages] = {};
  int pagesOpen_ = 0;
  std::vector<Uint32> pixels_;  // the scratch square read back, reused
  std::size_t used_ = 0, made_ = 0;
  bool full_ = false;
};

}  // namespace eng::sdl
