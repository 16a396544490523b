#pragma once
// What a frame draws: the world collects a sorted list of draw items from the active objects, and a
// renderer back end (SDL, or the null one headless) draws it. Game code never sees the back end.
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Math.h"

namespace eng {

class World;

enum class DrawKind { Sprite, Rect, Text, Line };

struct DrawItem {
  DrawKind kind = DrawKind::Sprite;
  bool screenSpace = false;   // logical pixels, origin at the screen centre; else world units
  int canvasOrder = 0;        // screen-space items: canvas order, drawn after the world
  int layer = 0;              // sorting layer index
  int order = 0;              // order in the layer
  unsigned seq = 0;           // tree order, last tie-breaker
  std::string sprite;         // Sprite: atlas name
  std::string text;           // Text
  Vec3 position;              // centre
  Vec2 size{1, 1};            // full size after scale; Text: line height in size.y
  float rotation = 0;         // degrees, counter-clockwise
  Color color = Color::White();
  Color outline{0, 0, 0, 0};
  bool flipX = false, flipY = false;
  int fillMethod = 0;         // FillMethod value
  float fillAmount = 1;
  float cornerRadius = 0;
  int align = 1;              // TextAlign value
  float maxWidth = 0;         // Text: widest the line may be, in the units of size (0: no limit)
  bool bold = false;
  std::vector<Vec3> points;   // Line: points in the item's space; size.x is the line width
  bool loop = false;
};

void CollectDrawList(World& world, std::vector<DrawItem>& out);

// Draw lists are kept from frame to frame and their slots reused for other items: a slot that
// needs a longer sprite name than it has room for grows to hold any long name, so it does not grow
// again and again.
constexpr std::size_t kDrawNameCapacity = 39;
void SetSpriteName(std::string& to, const std::string& from);
void CopyDrawItem(const DrawItem& from, DrawItem& to);
// Resizes a draw list kept from frame to frame: the slots it gains get the buffers of slots it
// dropped before.
void ResizeDrawList(std::vector<DrawItem>& list, std::size_t n);
// Copies a draw list into one kept from frame to frame, reusing its slots' buffers.
void CopyDrawList(const std::vector<DrawItem>& from, std::vector<DrawItem>& to);

class Renderer {
 public:
  virtual ~Renderer() = default;
  // A hint, as early as the art folder is known: a back end may start loading it in the background.
  virtual void PrepareSprites(const std::string& artFolder) { (void)artFolder; }
  // Called once with every sprite name before the first frame (the SDL back end builds its atlas).
  virtual void LoadSprites(const std::string& artFolder) { (void)artFolder; }
  virtual bool HasSprite(const std::string& name) const { (void)name; return true; }
  virtual void Draw(const std::vector<DrawItem>& items, const Camera& camera) { (void)items; (void)camera; }
  // Whether the last Draw changed the picture; a back end that cannot tell answers yes.
  virtual bool LastFrameChanged() const { return true; }
  // Measures a text line (width in the item's units) for layout; the null back end estimates.
  virtual float TextWidth(const std::string& text, float lineHeight, bool bold) const;
};

}  // namespace eng
