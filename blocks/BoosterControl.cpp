/*
 * Ties the booster slots to the board. Connect installs two callbacks on the GameplayControl and
 * fills its listBooster, while the board's boosterItemUsing names the armed slot. An armed tap
 * spawns that slot's effect from the pool and starts it, and using_ holds off further taps until
 * the effect reports back through OnUseEnded. Slots are looked up in the board's own list, so Slot
 * gives null until Connect has found a board.
 */
#include "blocks/BoosterControl.h"

#include <string>

#include <nlohmann/json.hpp>

#include "blocks/BoosterBase.h"
#include "blocks/BoosterItem.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "engine/World.h"

namespace {
// Where the two slots sit on the play screen (screen units from its centre), left of the pause
// button in the bottom bar.
constexpr eng::Vec3 kSlotPlaces[kBoosterSlotCount] = {{40, -440, 0}, {180, -440, 0}};
}  // namespace

void BoosterControl::Awake() {
  if (auto text = world().resources().LoadText("databases/BoosterDatabase")) boosterDatabase.Load(*text);
  else eng::LogWarning("BoosterControl: no booster catalogue");
  dimLayers.clear();
  for (const char* name : {"DimTop", "DimBottom"})
    if (eng::GameObject* go = gameObject->Find(name))
      if (auto* image = go->GetComponent<eng::Image>()) dimLayers.push_back(image);
}

void BoosterControl::Start() { Connect(); }

// The callbacks capture this holder, so they must go before it does. Only the board this holder
// connected to is touched; a different current board keeps its own callbacks and slots.
void BoosterControl::OnDestroy() {
  GameplayControl* gc = GameplayControl::instanceIn(world());
  if (gc && gc == connected_) {
    gc->onArmedBoosterTap = nullptr;
    gc->onNewGameBoosters = nullptr;
    gc->listBooster.clear();
    gc->boosterItemUsing = nullptr;
  }
  connected_ = nullptr;
}

void BoosterControl::Connect() {
  GameplayControl* gc = GameplayControl::instanceIn(world());
  // A repeated call for the same board returns here, which lets both AddBoostersToPlayScene and
  // Start call Connect.
  if (!gc || gc == connected_) return;
  connected_ = gc;
  gc->onArmedBoosterTap = [this](Cell* cell) { OnArmedTap(cell); };
  gc->onNewGameBoosters = [this] { OnNewGame(); };
  gc->listBooster.clear();
  for (int i = 0; i < kBoosterSlotCount; ++i)
    if (eng::GameObject* go = gameObject->Find("BoosterItem_" + std::to_string(i)))
      if (auto* slot = go->GetComponent<BoosterItem>()) gc->listBooster.push_back(slot);
}

std::optional<BoosterDatabaseModule> BoosterControl::GetRandomBooster() {
  if (boosterDatabase.listBoosters.empty()) {
    eng::LogWarning("BoosterControl: the booster catalogue is empty");
    return std::nullopt;
  }
  // The drawn entry is returned as a copy, so later shuffles cannot alter it. A pointer obtained
  // earlier from Find may show another booster after this line.
  eng::ShuffleList::Shuffle(boosterDatabase.listBoosters, world().random());
  return boosterDatabase.listBoosters.front();
}

BoosterItem* BoosterControl::Slot(int index) const {
  GameplayControl* gc = GameplayControl::instanceIn(world());
  if (!gc || index < 0 || index >= static_cast<int>(gc->listBooster.size())) return nullptr;
  return gc->listBooster[static_cast<std::size_t>(index)];
}

bool BoosterControl::IsUsing() const {
  const BoosterBase* e = using_.Get();
  return e && e->Running();
}

void BoosterControl::OnArmedTap(Cell* cell) {
  GameplayControl* gc = GameplayControl::instanceIn(world());
  if (!gc || !cell) return;
  if (IsUsing()) return;  // one use at a time: a second tap while it runs starts nothing
  BoosterItem* slot = gc->boosterItemUsing;
  if (!slot || !slot->Booster() || slot->Status() != BoosterItemStatus::USE || slot->Amount() <= 0) {
    eng::LogWarning("BoosterControl: the armed slot holds no usable booster; selection dropped");
    // Only a slot in USE goes back to BOOSTER; one showing a video offer or a lock keeps its
    // status.
    if (slot && slot->Status() == BoosterItemStatus::USE) slot->SetStatus(BoosterItemStatus::BOOSTER);
    gc->boosterItemUsing = nullptr;
    return;
  }
  const std::string& name = slot->Booster()->boosterUsingPrefab;
  eng::GameObject* go = world().pool().Spawn(name, cell->position(), 0, gc->board);
  auto* effect = go ? go->GetComponent<BoosterBase>() : nullptr;
  if (!effect) {
    eng::LogWarning("BoosterControl: template ", name, " gives no booster effect");
    if (go) world().pool().Despawn(go);
    return;
  }
  // Stored before Use, because Use runs the effect's Play directly: an effect that ends its use
  // there calls OnUseEnded, which must already find it in using_.
  using_ = eng::Ref<BoosterBase>(effect);
  effect->Use(cell, slot);
}

void BoosterControl::OnUseEnded(const BoosterBase* effect) {
  // The comparison keeps an effect that is no longer the current one from clearing the use that
  // replaced it.
  if (using_.Get() == effect) using_ = nullptr;
}

void BoosterControl::OnNewGame() {
  GameplayControl* gc = GameplayControl::instanceIn(world());
  if (!gc) return;
  using_ = nullptr;
  gc->boosterItemUsing = nullptr;
  if (BoosterItem* s0 = Slot(0)) {
    s0->SetStatus(BoosterItemStatus::VIEW_AD);
    s0->SetAmount(0);
  }
  if (BoosterItem* s1 = Slot(1)) {
    // This comes before the gift check, which accepts only BOOSTER: a gift slot left selected is
    // put back first and so still counts as opened.
    if (s1->Status() == BoosterItemStatus::USE) s1->SetStatus(BoosterItemStatus::BOOSTER);
    // The map's one-time gift is spent only now that it goes into a level the player started.
    if (s1->holdsMapGift && s1->Status() == BoosterItemStatus::BOOSTER) {
      s1->holdsMapGift = false;
      GameManager::dataSave().mapGiftBoxOpened = true;
      GameManager::SaveData();
    }
  }
}

BoosterControl* AddBoostersToPlayScene(eng::World& world, eng::GameObject* parent, GameplayControl* control) {
  eng::GameObject* bar = world.templates().Instantiate("BoosterBar", parent);
  auto* holder = bar ? bar->GetComponent<BoosterControl>() : nullptr;
  if (!holder) {
    eng::LogWarning("AddBoostersToPlayScene: template BoosterBar gives no BoosterControl");
    return nullptr;
  }
  for (int i = 0; i < kBoosterSlotCount; ++i) {
    eng::GameObject* slot = world.templates().Instantiate("BoosterItem", bar);
    if (!slot) continue;
    // Connect finds the slots by these names, so they must be set before it runs below.
    slot->name = "BoosterItem_" + std::to_string(i);
    slot->localPosition = kSlotPlaces[i];
  }
  if (control && GameplayControl::instanceIn(world) == control) holder->Connect();  // now, not on the first frame
  return holder;
}
