#include "obstacles/Cake_3.h"

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Tween.h"
#include "obstacles/HandOut.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr float kFlightTime = 0.5f;
constexpr int kRaisedOrder = 9999;
}  // namespace

void Cake_3::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  obstacles::ReadNames(f, "listCake", pieceNames_);
}

void Cake_3::Awake() {
  CellItemBase::Awake();
  listCake.clear();
  for (const std::string& n : pieceNames_) {
    eng::GameObject* piece = gameObject->Find(n);
    listCake.push_back(piece ? piece->GetComponent<eng::SpriteRenderer>() : nullptr);
  }
}

void Cake_3::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  for (std::size_t i = 0; i < listCake.size(); ++i)
    if (listCake[i]) listCake[i]->enabled = static_cast<int>(i) < newValue;
  if (oldValue != newValue + 1) return;
  HandOutCake();
  // The last cake is on its way: the plate leaves, the flight goes on without it.
  if (newValue == 0) ReturnToPool();
}

void Cake_3::HandOutCake() {
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  Cell* destination = gc->GetRandomCellHaveBlock(false);
  if (!destination) return;  // no block to replace: this cake is lost
  PlaySound(AudioClipType::S_GROUP_CAKE_TOUCH);
  BlockBase* cake = gc->CreateBlock(gameObject->position(), BlockType::CAKE);
  if (!cake) return;
  SharedTapLock taps = gc->HoldTapsShared();
  if (cake->render) cake->render->sortingOrder = kRaisedOrder;
  cake->SetBlockID(0);  // a pooled copy keeps its last ID
  cake->SetBlockLevel(3);
  handout::Launch(*cake, *destination);
  // The flight is the cake's own tween: it outlives the plate and carries the lock.
  const BlockRef ref(cake);
  eng::DOMove(cake->gameObject, destination->position(), kFlightTime)->OnComplete([ref, destination, taps] {
    taps->Release();
    if (BlockBase* landed = ref.Get()) handout::Land(*landed, *destination);
  });
}

void Cake_3::OnSetOrderLayer() {
  CellItemBase::OnSetOrderLayer();
  const int base = render ? render->sortingOrder : 0;
  for (std::size_t i = 0; i < listCake.size(); ++i)
    if (listCake[i]) listCake[i]->sortingOrder = base + static_cast<int>(i) + 1;
}

void Cake_3::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

std::string Cake_3::SetUpProblem() const {
  if (CellLevel() > kCakes) return "holds three cakes, so its level is 1 to 3, not " + std::to_string(CellLevel());
  return CellItemBase::SetUpProblem();
}
