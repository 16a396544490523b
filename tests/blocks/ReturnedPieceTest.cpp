// Pieces that go back to the pool while a later hit still holds them: the hit skips them, also when
// the pool hands the same object out again as a new piece elsewhere.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SpecialsBoard.h"
#include "board/CellItemBase.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/World.h"

using namespace specials;

namespace {

// A cell item that counts the hits it takes in its current life.
class HitCountingItem : public CellItemBase {
 public:
  int hits = 0;
  void OnSpawned() override {
    CellItemBase::OnSpawned();
    hits = 0;
  }
  void OnHitSpecialEffect(Cell*) override { ++hits; }
  void OnBeingAttack(eng::Vec3, int, bool) override { ++hits; }
};

void AddCountingBox(Harness& h) {
  static std::once_flag once;
  std::call_once(once, [] { eng::RegisterComponent<HitCountingItem>("HitCountingItem"); });
  nlohmann::json t = {{"name", "Cell_BOX"},
                      {"components",
                       {{{"type", "SpriteRenderer"}, {"sprite", "lock"}, {"sortingLayer", "CellItem"}},
                        {{"type", "HitCountingItem"}, {"cellType", "BOX"}, {"isSolid", false}}}}};
  h.world().templates().Add("Cell_BOX", t);
  nlohmann::json e = {{"name", "AttackBossEffect"},
                      {"components", {{{"type", "SpriteRenderer"}, {"sprite", "lock"}}, {{"type", "AttackBossEffect"}}}}};
  h.world().templates().Add("AttackBossEffect", e);
  h.control().prefabDatabase.Load(h.world().templates());
  h.control().prefabDatabase.attackBossEffect = "AttackBossEffect";
}

HitCountingItem* PlaceItem(Board& board, int x, int y) {
  Cell* c = board.cell(x, y);
  auto* item = dynamic_cast<HitCountingItem*>(board.gc().CreateCellItem(c->position(), CellType::BOX));
  if (!item) return nullptr;
  c->cellItemBase = item;
  item->SetCellBase(c);
  return item;
}

void ReturnItem(Board& board, CellItemBase* item) {
  if (item->cellBase()) item->cellBase()->cellItemBase = nullptr;
  item->SetCellBase(nullptr);
  board.gc().world().pool().Despawn(item->gameObject);
}

struct HeldItemCase {
  const char* name;
  std::function<void(Board&, BlockBase& from, CellItemBase& item)> hold;  // starts the later hit
  bool returned;  // the item goes back to the pool and comes out again before the hit lands
  int hitsExpected;
};

TEST(ReturnedPiece, AHitThatLandsLaterSkipsAnItemThatWentBackToThePool) {
  const HeldItemCase cases[] = {
      {"area blast, kept", [](Board&, BlockBase& b, CellItemBase&) { b.BlastBomb(); }, false, 1},
      {"area blast, returned", [](Board&, BlockBase& b, CellItemBase&) { b.BlastBomb(); }, true, 0},
      {"boss projectile, kept", [](Board&, BlockBase& b, CellItemBase& i) { b.AttackBoss(&i, 5); }, false, 1},
      {"boss projectile, returned", [](Board&, BlockBase& b, CellItemBase& i) { b.AttackBoss(&i, 5); }, true, 0},
  };
  for (const HeldItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(SpecialsLevel(), 7, AddCountingBox);
    ASSERT_TRUE(board.ok);
    ASSERT_FALSE(board.gc().prefabDatabase.attackBossEffect.empty());
    HitCountingItem* item = PlaceItem(board, 4, 5);
    ASSERT_NE(item, nullptr);
    BlockBase* from = board.block(4, 4);
    ASSERT_NE(from, nullptr);
    c.hold(board, *from, *item);
    HitCountingItem* now = item;
    if (c.returned) {
      ReturnItem(board, item);
      now = PlaceItem(board, 0, 0);  // outside the blast; the pool's copy again
      ASSERT_EQ(now, item) << "the same object, in a new life";
    }
    board.Step(240);
    EXPECT_EQ(now->hits, c.hitsExpected);
  }
}

TEST(ReturnedPiece, AnAreaBlastSkipsABlockThatWentBackToThePoolAndCameOutAgain) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  BlockBase* gathered = board.block(3, 4);
  ASSERT_NE(gathered, nullptr);
  board.block(4, 4)->BlastBomb();
  // Taken off and handed out again, before the hits land 0.1 s later, as the block of a far cell.
  Cell* far = board.cell(8, 8);
  gathered->cellBase()->block = nullptr;
  board.gc().world().pool().Despawn(gathered->gameObject);
  far->block->Clear({});
  board.Step(1);
  // The pool may hand out other copies of the kind first.
  std::vector<BlockBase*> others;
  BlockBase* again = nullptr;
  for (int i = 0; i < 100 && again != gathered; ++i) {
    again = board.gc().CreateBlock(far->position(), gathered->BlockType());
    if (again && again != gathered) others.push_back(again);
  }
  for (BlockBase* o : others) board.gc().world().pool().Despawn(o->gameObject);
  ASSERT_EQ(again, gathered);
  far->block = again;
  again->SetCellBase(far);
  board.Step(6);
  EXPECT_FALSE(again->isClearing());
  EXPECT_EQ(far->block, again);
}

}  // namespace
