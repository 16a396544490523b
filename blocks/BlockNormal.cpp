/*
 * Gives the plain coloured block its look and its clearing rules. Configure fills sprite and
 * effect lists indexed by colour ID, which the look and break effect read through one
 * bounds-checked lookup. A tapped clear and a special's hit both end in Clear;
 * isClearBySpecialEffect tells them apart, so a special's hit neither strips a chain nor touches
 * the neighbours. Hint and highlight run as tweens, and despawning resets glow, alpha and the flag
 * for the pool.
 */
#include "blocks/BlockNormal.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "core/Vocabulary.h"
#include "engine/SmallBlocks.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {

// A missing key leaves the list as it was. An entry that is not a string becomes an empty one, so
// the later entries keep their place under their colour ID.
void ReadList(const nlohmann::json& f, const char* key, std::vector<std::string>& out) {
  auto it = f.find(key);
  if (it == f.end() || !it->is_array()) return;
  // Read again on every spawn: keep the strings when nothing changed.
  bool same = out.size() == it->size();
  for (std::size_t i = 0; same && i < out.size(); ++i) same = (*it)[i].is_string() && (*it)[i].get_ref<const std::string&>() == out[i];
  if (same) return;
  out.clear();
  for (const auto& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
}

// Null for an ID out of range or an empty entry; callers then keep the present sprite or spawn no
// effect.
const std::string* Entry(const std::vector<std::string>& list, int id) {
  if (id < 0 || id >= static_cast<int>(list.size()) || list[id].empty()) return nullptr;
  return &list[id];
}

// A variant whose ID is a positive multiple of 6 matches every colour.
bool ColourMatches(int theirs, int ours) { return theirs == ours || (theirs >= 6 && theirs % 6 == 0); }

}  // namespace

void BlockNormal::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  ReadList(f, "listBreakEffect", listBreakEffect);
  ReadList(f, "listNormalBlockSprites", listNormalBlockSprites);
  ReadList(f, "listNormalBlockRowRocketSprites", listNormalBlockRowRocketSprites);
  ReadList(f, "listNormalBlockColumnRocketSprites", listNormalBlockColumnRocketSprites);
  ReadList(f, "listNormalBlockBombSprites", listNormalBlockBombSprites);
  ReadList(f, "listNormalBlockRainbowSprites", listNormalBlockRainbowSprites);
}

void BlockNormal::OnSetBlockType() {}

void BlockNormal::OnSetBlockID() {
  if (!render) return;
  // Higher blocks draw over lower ones: y = 0 gives 40, y = 1 gives 42, y = -1 gives 38.
  render->sortingOrder = static_cast<int>(std::trunc((gameObject->position().y + 10) * 2)) + 20;
  if (const std::string* s = Entry(listNormalBlockSprites, _blockID)) render->sprite = *s;
}

void BlockNormal::Clear(const ClearOptions& options) {
  if (clearing_) return;  // already on its way to the pool: no second neighbour hit or score
  if (options.activeSpecialSkill && _cellBase && !isClearBySpecialEffect) {
    if (Cell* c = _cellBase; c->cellItemBase && c->cellItemBase->CellType() == ::CellType::CHAIN) {
      CellItemBase* chain = c->cellItemBase;
      chain->SetCellLevel(chain->CellLevel() - 1);
      return;  // the chain takes the clear; the block stays
    }
    // Done before the base clear, as it reads this block's cell, kind and colour.
    HitNeighbours();
  }
  if (options.createBreakEffect) {
    auto* gc = GameplayControl::instance();
    if (const std::string* e = Entry(listBreakEffect, _blockID); e && gc)
      world().pool().Spawn(*e, position(), gc->board);
  }
  BlockBase::Clear(options);
  isClearBySpecialEffect = false;
}

void BlockNormal::HitNeighbours() {
  Cell* c = _cellBase;
  // Filled while the neighbouring blocks are hit and worked through afterwards. For a kind outside
  // the three below it stays empty, so nothing around is hit.
  eng::SmallVector<CellItemBase*> items;  // from the thread's small blocks: every clear has one
  const ::BlockType kind = _blockType;
  if (kind == ::BlockType::NORMAL || kind == ::BlockType::BOMB_TIME || kind == ::BlockType::CHANGE_COLOR) {
    for (Cell* n : c->listAroundCells) {
      if (BlockBase* b = n->block) {
        switch (b->BlockType()) {
          case ::BlockType::NORMAL: case ::BlockType::GHOST: case ::BlockType::CLOUD:
          case ::BlockType::JELLY_BIRD: case ::BlockType::GHOST_GREEN: case ::BlockType::BOMB_TIME:
            break;
          default:
            if (b->IsColorBlock()) {
              if (ColourMatches(b->BlockID(), _blockID)) b->SetBlockLevel(b->BlockLevel() - 1);
            } else if (b->BlockType() == ::BlockType::CANDY_SHIELD) {
              // A shield takes this hit only at its last level, 1 to 0; at other levels it stays
              // unchanged.
              if (b->BlockLevel() == 1) b->SetBlockLevel(0);
            } else {
              b->SetBlockLevel(b->BlockLevel() - 1);
            }
        }
      }
      if (n->cellItemBase) items.push_back(n->cellItemBase);
    }
  }
  for (CellItemBase* item : items) {
    if (!item) continue;
    switch (item->CellType()) {
      case ::CellType::BOSS: case ::CellType::BOSS_MINI: case ::CellType::CHAIN: case ::CellType::GHOST_HOUSE:
        break;
      case ::CellType::NEST_BALLOON: case ::CellType::HIVE:
        // These two are told the colour of the cleared block; the other items get -1.
        item->DecreaseCellLevel(_blockID);
        break;
      case ::CellType::BOX:
        if (ColourMatches(item->CellID(), _blockID)) item->DecreaseCellLevel(-1);
        break;
      default:
        item->DecreaseCellLevel(-1);
    }
  }
}

void BlockNormal::OnGetScore() {
  if (auto* gc = GameplayControl::instance()) gc->SetScore(gc->Score() + 1);
}

void BlockNormal::HintEffect() {
  if (!render) return;
  eng::SpriteRenderer* r = render;
  // Six yoyo legs of 0.3 seconds make three dips in 1.8 seconds. The completion sets full alpha
  // even if the fade began on a half-faded sprite.
  eng::DOFade(r, 0.7f, 0.3f)->SetEase(eng::Ease::InOutSine)->SetLoops(6, eng::LoopType::Yoyo)->OnComplete([r] {
    r->color.a = 1;
  });
}

void BlockNormal::OnMoveDownStart() {}

void BlockNormal::OnMoveDownCompleted() {
  BlockBase::OnMoveDownCompleted();
  if (auto* gc = GameplayControl::instance()) gc->PlaySound(AudioClipType::S_BLOCK_NORMAL_DROP);
}

// Only the sprite changes, never the block's type, so NORMAL brings the plain look back. A type
// without a list leaves the sprite alone.
void BlockNormal::SetBlockNormalSpecialIcon(::BlockType type) {
  const std::vector<std::string>* list = nullptr;
  switch (type) {
    case ::BlockType::NORMAL: list = &listNormalBlockSprites; break;
    case ::BlockType::ROW_ROCKET: list = &listNormalBlockRowRocketSprites; break;
    case ::BlockType::COLUMN_ROCKET: list = &listNormalBlockColumnRocketSprites; break;
    case ::BlockType::BOMB: list = &listNormalBlockBombSprites; break;
    case ::BlockType::RAINBOW: list = &listNormalBlockRainbowSprites; break;
    default: return;
  }
  if (!render) return;
  if (const std::string* s = Entry(*list, _blockID); s && render->sprite != *s) render->sprite = *s;
}

void BlockNormal::OnDespawned() {
  BlockBase::OnDespawned();
  if (glow) glow->enabled = false;
  if (render) {
    // The hint fade is keyed by the renderer, not the game object, so it is killed by that
    // pointer. Alpha is then set so that the next use of this copy does not start faded.
    eng::DOKill(static_cast<const void*>(render), true);
    render->color.a = 1;
  }
  isClearBySpecialEffect = false;
}

void BlockNormal::OnHitSpecialEffect(Cell*) {
  isClearBySpecialEffect = true;
  Clear({.createNewBlockInInst = true, .createBreakEffect = true, .timeCreateBlockInInst = 1.2f, .activeSpecialSkill = true});
  // Clear returns early when the block is already clearing and then leaves the flag set, so it is
  // dropped here too.
  isClearBySpecialEffect = false;
}

void BlockNormal::RainbowEffect() {
  // Holds the block for the rainbow: other rainbows do not pick it, and a delayed area hit passes
  // it by.
  isEffecting = true;
  if (render) render->sortingOrder = 999;
  if (glow) {
    glow->sortingOrder = 998;
    glow->enabled = true;
  }
  eng::DOScale(gameObject, eng::Vec3(0.8f, 0.8f, 1), 0.2f);
  // If the block was not cleared within the 3 seconds of shaking, this gives back its scale and
  // lets other effects take it again.
  eng::DOShakePosition(gameObject, 3, 0.05f, 10, 90, false)->OnComplete([this] {
    if (glow) glow->enabled = false;
    gameObject->localScale = eng::Vec3::One();
    isEffecting = false;
  });
}
