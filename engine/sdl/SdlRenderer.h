#pragma once
// The SDL drawing back end: the letterboxed portrait screen, the sprite atlas rasterised from the
// SVG files, and text through SDL_ttf. Works on a window's renderer or on a software renderer over
// a plain surface (benchmarks and tests run without a display).
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/Draw.h"
#include "engine/sdl/SpriteAtlas.h"
#include "engine/sdl/SpriteCopies.h"

namespace eng::sdl {

// Where the 720 x 1280 logical screen sits in the output (pixels, origin upper left, y down).
struct Letterbox {
  float scale = 1;  // output pixels per logical pixel
  float x = 0, y = 0;

  static Letterbox Fit(int outputWidth, int outputHeight);
  float width() const { return kLogicalWidth * scale; }
  float height() const { return kLogicalHeight * scale; }
  // Logical point (origin lower left, y up) -> output pixel.
  SDL_FPoint ToOutput(Vec2 logical) const {
    return {x + logical.x * scale, y + (kLogicalHeight - logical.y) * scale};
  }
  // Output pixel -> logical point; nullopt outside the screen unless `clamp`.
  std::optional<Vec2> ToLogical(float outX, float outY, bool clamp) const;
};

class SdlRenderer : public Renderer {
 public:
  // Not owned; null: attached later (AttachRenderer), measuring text meanwhile.
  explicit SdlRenderer(SDL_Renderer* renderer);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  // Art being rasterised (or read from the sprite cache) in the background for an output of a
  // given size: LoadSprites then takes it over (or starts again if the folder or the scale
  // differ). Can start before the renderer exists (StartPreparing) and be handed to it
  // (AdoptPrepared).
  struct Prepared {
    std::shared_ptr<ArtSource> source;
    std::string folder;
    float rasterScale = 0;
  };
  static Prepared StartPreparing(const std::string& artFolder, int outputWidth, int outputHeight,
                                 const std::filesystem::path& cacheFolder);
  void AdoptPrepared(Prepared prepared);
  // The renderer made on another thread (its GL context let go there), before the first frame;
  // the art asked for meanwhile is loaded now.
  void AttachRenderer(SDL_Renderer* renderer);
  // Called when drawing needs the renderer and none is attached yet: the window's back end waits
  // for the one it is making.
  std::function<void()> awaitRenderer;
  void PrepareSprites(const std::string& artFolder) override;
  void LoadSprites(const std::string& artFolder) override;
  bool HasSprite(const std::string& name) const override;
  void Draw(const std::vector<DrawItem>& items, const Camera& camera) override;
  float TextWidth(const std::string& text, float lineHeight, bool bold) const override;

  // The letterbox of the current output size (updated by every Draw).
  Letterbox CurrentLetterbox() const;

  // Drawing only what changed: the picture is kept (in the output's back buffer where presenting
  // leaves it there, else in a texture of the output's size copied to the output), and a frame
  // redraws only the regions where its items differ from the last frame's (every item that
  // touches such a region, in order). A frame equal to the last one draws nothing. The first
  // frames, which find out where to keep it, are drawn in full. Off: every frame is drawn in
  // full, straight to the output.
  bool drawChangesOnly = true;
  // The pixel format of the output when the renderer has no window (a software renderer over a
  // surface); unknown: the window's.
  Uint32 outputFormat = SDL_PIXELFORMAT_UNKNOWN;
  // Whether the last Draw changed the output (the window need not be presented otherwise).
  bool frameChanged() const { return frameChanged_; }
  bool LastFrameChanged() const override { return frameChanged_; }
  // Copies the kept picture to the output again (the window was uncovered, or presenting
  // left the output undefined); false when there is none.
  bool CopyKeptPicture();
  // Forgets the kept picture: the next frame is drawn in full (lost render targets).
  void ForgetKeptPicture() { keptValid_ = false; }
  // Called after each present. Over the first frames it finds out whether presenting leaves the
  // back buffer holding the frame just shown (a copying swap, a window surface): then changes are
  // drawn on it directly, and no texture of the output's size is made or copied every frame.
  void Presented();
  bool keepsPictureInBackBuffer() const { return keep_ == Keep::BackBuffer; }
  bool hasKeptTexture() const { return kept_ != nullptr; }
  // Regions the last Draw redrew (output pixels); empty after a full frame or no change.
  const std::vector<SDL_Rect>& redrawnRegions() const { return dirty_; }
  bool lastFrameWasFull() const { return lastFull_; }
  SpriteAtlas& atlas() { return atlas_; }
  const SpriteCopies& spriteCopies() const { return copies_; }
  // What the last Draw issued: SDL drawing calls for its items (a batch of triangles is one), and
  // the items drawn (an item is drawn once per redrawn region it touches).
  int lastFrameDrawCalls() const { return drawCalls_; }
  int lastFrameItemsDrawn() const { return itemsDrawn_; }
  int cachedTextCount() const { return static_cast<int>(textCache_.size()); }
  int openFontCount() const { return static_cast<int>(fonts_.size()); }

  // Where rasterised sprites are kept between runs (empty: not kept).
  std::filesystem::path spriteCacheFolder;
  // Page textures beyond this are emptied at the start of a frame, which packs what it draws again.
  static constexpr std::size_t kAtlasBudget = 16u << 20;

  // The calm colour of the bars around the logical screen.
  Color barColor{0.10f, 0.13f, 0.18f, 1};

 private:
  struct Frame {
    Letterbox lb;
    const Camera* camera;
    SDL_Rect output;  // the whole output, in its pixels
  };
  struct TextEntry {
    SDL_Texture* fill = nullptr;
    SDL_Texture* outline = nullptr;
    int w = 0, h = 0, outlinePx = 0;
    std::uint64_t lastUsed = 0;
  };

  // Logical position and size of an item (world items through the camera).
  void ToLogical(const Frame& f, const DrawItem& it, Vec2& centre, Vec2& size) const;
  void DrawSprite(const Frame& f, const DrawItem& it);
  void DrawRect(const Frame& f, const DrawItem& it);
  void DrawLine(const Frame& f, const DrawItem& it);
  void DrawText(const Frame& f, const DrawItem& it);
  // A convex polygon in the item's unit square (0..1, y up), drawn with the item's transform
  // (textured from `src` of `tex`, or plain): added to the current batch.
  void DrawPolygon(const Frame& f, const DrawItem& it, bool flipX, bool flipY, Vec2 centre, Vec2 size,
                   const std::vector<Vec2>& unitPoints, SDL_Texture* tex, const SDL_Rect* src);
  // Waits for the renderer being made (awaitRenderer), reading the frame's sprites meanwhile.
  void AwaitRenderer(const std::vector<DrawItem>& items);
  // A new atlas for a new scale (true), pages emptied over the budget, this frame's sprites packed.
  bool MaybeRebuildAtlas(const Letterbox& lb, const std::vector<DrawItem>& items);
  std::string PageSizes() const;  // for the log
  // Where an item can put pixels, in output pixels (a little more, never less).
  SDL_Rect Bounds(const Frame& f, const DrawItem& it);
  // The bars, the background and the items; within `region` only (items that touch it), else all.
  void DrawScene(const Frame& f, const std::vector<DrawItem>& items, const SDL_Rect* region);
  void DrawItemNow(const Frame& f, const DrawItem& it);
  // On the software renderer, the key of the image a sprite item is copied from (turned, or
  // scaled), when it is one drawn so.
  bool CopyKeyOf(const Frame& f, const DrawItem& it, const AtlasSprite* s, SpriteCopies::Key& key) const;
  // Makes the images this frame's items need and have not got yet (before the scene is drawn:
  // making one draws on another target).
  void PrepareCopies(const Frame& f, const std::vector<DrawItem>& items);
  // Whether the item is an upright opaque sprite whose pixels cover all of `area`: nothing drawn
  // before it there can show.
  bool CoversOpaque(const Frame& f, const DrawItem& it, const SDL_Rect& area);
  // Triangles are gathered while consecutive items share a texture (an atlas page, or none for
  // plain colour) and drawn with one SDL_RenderGeometry: the order of the items is kept.
  void BatchFor(SDL_Texture* tex);
  void FlushBatch();
  void EndBatchedItem(std::size_t triangles);
  // The regions of this frame that differ from the last; false when a full frame is needed.
  bool FindChanges(const Frame& f, const std::vector<DrawItem>& items);
  bool EnsureKeptTexture(int w, int h);
  void DrawProbe();
  TTF_Font* Font(int px, bool bold, int outline) const;
  TextEntry* CachedText(const std::string& text, int px, bool bold, bool outline, int align);
  SDL_Texture* TextTexture(SDL_Surface* rendered);
  void EvictText();
  void WarnOnce(const std::string& what);

  SDL_Renderer* r_;
  bool software_ = false;  // SDL's software renderer (its copies cost differently)
  SpriteAtlas atlas_;
  SpriteCopies copies_;
  std::string artFolder_;
  std::string artToLoad_;  // asked for before the renderer was attached
  Prepared prepared_;
  bool ttfReady_ = false;
  // An open font holds its glyph cache: one not used for a while is closed (and opened again when
  // a new text needs it), so a still screen keeps only the textures of its texts.
  struct OpenFont {
    TTF_Font* font = nullptr;  // null: it could not be opened (not tried again)
    std::uint64_t lastUsed = 0;
  };
  void EvictFonts();
  mutable std::map<std::tuple<int, bool, int>, OpenFont> fonts_;
  std::map<std::string, TextEntry> textCache_;
  std::set<std::string> warned_;
  std::set<std::string, std::less<>> missingSprites_;
  std::uint64_t frame_ = 0;

  // Where the picture is kept between frames: a texture copied to the output, or the output's back
  // buffer itself once a trial showed presenting leaves it intact.
  enum class Keep { Unknown, Probing1, Probing2, Texture, BackBuffer };
  Keep keep_ = Keep::Unknown;
  bool trimPending_ = false;  // memory freed by the atlas build, to give back after a frame
  bool firstFramePending_ = false, settledSeen_ = false;
  long long afterEviction_ = 0;  // page bytes the frame after the last emptying needed; -1: not known yet
  std::vector<const std::string*> prefetchNames_;
  // The kept picture and what it shows.
  SDL_Texture* kept_ = nullptr;
  int keptW_ = 0, keptH_ = 0;
  bool keptValid_ = false;
  bool frameChanged_ = false;
  bool lastFull_ = false;
  std::vector<DrawItem> keptItems_;
  std::vector<SDL_Rect> keptBounds_, bounds_, dirty_;
  Camera keptCamera_;
  Color keptBar_;
  // The batch being gathered, in buffers reused by every frame.
  bool batchOpen_ = false;
  SDL_Texture* batchTex_ = nullptr;
  SDL_FPoint batchTexSize_{1, 1};
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  int drawCalls_ = 0, itemsDrawn_ = 0;
  std::vector<Vec2> polygon_;
  std::vector<SDL_FPoint> linePoints_;
  std::string textKey_;
};

// Raster scale for sprites at a letterbox scale (what the atlas is built for).
float RasterScaleFor(float letterboxScale);

}  // namespace eng::sdl
