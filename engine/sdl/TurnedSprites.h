#pragma once
// Small turned sprites for SDL's software renderer: each is turned once, to the nearest of enough
// angles that no corner moves by more than half a pixel, into pages of its own, and then copied.
// SDL rasterises a turned quad pixel by pixel, many times slower than it copies: a burst of a few
// hundred spinning stars is the heaviest thing a frame draws.
#include <SDL.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/sdl/SpriteAtlas.h"

namespace eng::sdl {

class TurnedSprites {
 public:
  static constexpr int kMaxSide = 48;  // drawn size (output pixels) up to which a sprite is turned here
  static constexpr int kPageSize = 512;
  static constexpr int kMaxPages = 4;

  // One sprite as drawn: its size in whole output pixels, its turn as a step of `steps` a full turn.
  struct Key {
    const AtlasSprite* sprite = nullptr;
    int w = 0, h = 0, step = 0, steps = 0;
    bool flipX = false, flipY = false;
    bool operator==(const Key&) const = default;
  };
  // Where to copy it from: the part of its square (of side Side(key), around the sprite's centre)
  // that holds pixels, and where that part lies in the square. Empty when nothing shows.
  struct Image {
    SDL_Texture* page = nullptr;
    SDL_Rect rect{};
    SDL_Point offset{};
  };

  explicit TurnedSprites(SDL_Renderer* renderer) : r_(renderer) {}
  ~TurnedSprites();
  TurnedSprites(const TurnedSprites&) = delete;
  TurnedSprites& operator=(const TurnedSprites&) = delete;

  // The key of a sprite drawn `w` x `h` output pixels turned by `degrees`; false when it is not one
  // to turn here (too big, too small, or not turned).
  static bool KeyFor(const AtlasSprite* sprite, float w, float h, float degrees, bool flipX, bool flipY, Key& key);
  // The side of the square a key's image covers.
  static int Side(const Key& key);

  const Image* Find(const Key& key) const;
  // Turns the sprite from its atlas page into a page of its own; null when the pages are full
  // (then the cache starts again at the next Begin). Changes the render target and the clip:
  // the caller sets them back.
  const Image* Make(const Key& key, SDL_Texture* atlasPage);
  // At the start of a frame: a cache that filled up starts again.
  void Begin();
  // Forgets every image (the atlas was built again: its sprites are new).
  void Clear();
  std::size_t imageCount() const { return images_.size(); }
  int pageCount() const { return static_cast<int>(pages_.size()); }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  SDL_Renderer* r_;
  std::unordered_map<Key, Image, KeyHash> images_;
  std::vector<SDL_Texture*> pages_;  // kept when the cache starts again
  std::unique_ptr<ShelfPacker> packer_;
  std::vector<Uint32> pixels_;  // read back to trim an image, reused
  bool full_ = false;
};

}  // namespace eng::sdl
