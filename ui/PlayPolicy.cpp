#include "ui/PlayPolicy.h"

#include <algorithm>
#include <array>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/GameManager.h"
#include "core/Vocabulary.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/World.h"
#include "obstacles/NestBalloon.h"

namespace {

constexpr int kBombReach = 2;  // the greedy estimate of a bomb's area: cells this far away, both ways
constexpr int kAnyColourHive = 6;  // the hive that every colour wears down
constexpr double kWinValue = 2;  // a won play-out beats any lost one, whatever its goal progress
constexpr double kMoveLeftValue = 0.01;

// One goal display's remaining units, copied so an estimate can spend them.
struct GoalLeft {
  const Target* target;
  int left;
};

std::array<GoalLeft, kGoalSlotCount> GoalsLeft(const GameplayControl& gc) {
  std::array<GoalLeft, kGoalSlotCount> goals{};
  const auto& targets = gc.Targets();
  for (std::size_t i = 0; i < goals.size(); ++i) {
    goals[i].target = i < targets.size() ? targets[i] : nullptr;
    goals[i].left = goals[i].target && goals[i].target->HasGoal() ? std::max(0, goals[i].target->realTimeAmount) : 0;
  }
  return goals;
}

bool BlockGoalMatches(const Target& t, BlockType kind, int id) {
  if (!t.isBlockData) return false;
  const auto rocket = [](BlockType k) { return k == BlockType::ROW_ROCKET || k == BlockType::COLUMN_ROCKET; };
  if (rocket(t.blockType)) return rocket(kind);
  return t.blockType == kind && (GoalIgnoresId(kind) || t.id == id);
}

// Spends one unit of the first open goal that a cleared block of this kind and ID feeds.
int SpendBlock(std::array<GoalLeft, kGoalSlotCount>& goals, BlockType kind, int id) {
  for (GoalLeft& g : goals)
    if (g.left > 0 && BlockGoalMatches(*g.target, kind, id)) {
      --g.left;
      return 1;
    }
  return 0;
}

int SpendItem(std::array<GoalLeft, kGoalSlotCount>& goals, const CellItemBase* item) {
  if (!item) return 0;
  for (GoalLeft& g : goals)
    if (g.left > 0 && !g.target->isBlockData && g.target->cellType == item->CellType()) {
      --g.left;
      return 1;
    }
  return 0;
}

// A cleared block takes the bubble over its cell with it.
int SpendBubble(std::array<GoalLeft, kGoalSlotCount>& goals, const Cell* c) {
  if (!c || !c->bubble) return 0;
  for (GoalLeft& g : goals)
    if (g.left > 0 && !g.target->isBlockData && g.target->cellType == CellType::BUBBLE) {
      --g.left;
      return 1;
    }
  return 0;
}

int BlockUnits(std::array<GoalLeft, kGoalSlotCount>& goals, const BlockBase* b) {
  return b ? SpendBlock(goals, b->BlockType(), b->BlockID()) + SpendBubble(goals, b->cellBase()) : 0;
}

// Block goal units an item sends out when it is hit: a balloon nest pops a balloon (of the cleared
// colour beside it, any under an area skill: colour -1), a ghost house lets a ghost out.
int ItemBlockUnits(std::array<GoalLeft, kGoalSlotCount>& goals, const CellItemBase* item, int colour) {
  if (!item || item->CellLevel() <= 0) return 0;
  if (item->CellType() == CellType::GHOST_HOUSE) return colour < 0 ? SpendBlock(goals, BlockType::GHOST, 0) : 0;
  const auto* nest = dynamic_cast<const NestBalloon*>(item);
  if (!nest) return 0;
  for (const NestBalloonStruct& b : nest->listNestBalloon)
    if (b.obj && b.obj->activeSelf() && (colour < 0 || b.id == colour)) return SpendBlock(goals, BlockType::BALLOON, b.id);
  return 0;
}

// Goal units of the coloured creatures (balloons, hats) beside a group of 2 to 4 that its
// clear finishes: each block of the group beside one of its colour takes a level off it.
int ColourCreatureUnits(std::array<GoalLeft, kGoalSlotCount>& goals, const std::vector<BlockBase*>& group) {
  if (group.empty()) return 0;
  const int colour = group.front()->BlockID();
  std::array<std::pair<const BlockBase*, int>, 4 * 4> touched{};
  std::size_t n = 0;
  for (const BlockBase* b : group) {
    const Cell* c = b->cellBase();
    if (!c) continue;
    for (const Cell* side : std::array<const Cell*, 4>{c->gUp, c->gDown, c->gLeft, c->gRight}) {
      const BlockBase* k = side ? side->block : nullptr;
      // Eggs are counted by CreatureUnits, a crack already being a step.
      if (!k || !k->IsColorBlock() || IsTapGroupKind(k->BlockType()) || k->BlockType() == BlockType::EGG) continue;
      if (k->BlockID() != colour && !(k->BlockID() >= kColorCount && k->BlockID() % kColorCount == 0)) continue;
      auto* seen = std::find_if(touched.begin(), touched.begin() + n, [k](const auto& e) { return e.first == k; });
      if (seen != touched.begin() + n) ++seen->second;
      else if (n < touched.size()) touched[n++] = {k, 1};
    }
  }
  int gain = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (touched[i].second >= touched[i].first->BlockLevel())
      gain += SpendBlock(goals, touched[i].first->BlockType(), touched[i].first->BlockID());
  return gain;
}

// Goal units of the blocks beside a group that its clear wears down. A block is hit once for each
// group block beside it; a hit on a biscuit or a cake brings its goal nearer, a shielded candy with its
// shield down and a plain candy are finished (the shielded one counts as a candy).
int NeighbourBlockUnits(std::array<GoalLeft, kGoalSlotCount>& goals, const std::vector<BlockBase*>& group) {
  std::array<const BlockBase*, 4 * kBoardSize * kBoardSize> seen{};
  std::size_t count = 0;
  int gain = 0;
  for (const BlockBase* b : group) {
    const Cell* c = b->cellBase();
    if (!c) continue;
    for (const Cell* n : c->listAroundCells) {
      const BlockBase* nb = n ? n->block : nullptr;
      if (!nb || IsTapGroupKind(nb->BlockType())) continue;
      if (std::find(seen.begin(), seen.begin() + count, nb) != seen.begin() + count) continue;
      seen[count++] = nb;
      switch (nb->BlockType()) {
        case BlockType::BISCUIT: gain += SpendBlock(goals, BlockType::BISCUIT, nb->BlockID()); break;
        case BlockType::CAKE: gain += SpendBlock(goals, BlockType::CAKE, nb->BlockID()); break;  // a level nearer
        case BlockType::CANDY_SHIELD:
        case BlockType::CANDY:
          if (nb->BlockLevel() == 1) gain += SpendBlock(goals, BlockType::CANDY, nb->BlockID());
          break;
        default: break;
      }
    }
  }
  return gain;
}

// A producer beside the group hands out what a goal may ask for: one unit of that goal.
int ProducerUnits(std::array<GoalLeft, kGoalSlotCount>& goals, const CellItemBase* item) {
  if (item->realTimeCellLevel <= 0) return 0;
  switch (item->CellType()) {
    case CellType::CANDY_BOX: return SpendBlock(goals, BlockType::CANDY, 0);
    case CellType::CAKE_3: return SpendBlock(goals, BlockType::CAKE, 0);
    case CellType::WIND_WHEEL:
      for (GoalLeft& g : goals)
        if (g.left > 0 && !g.target->isBlockData && g.target->cellType == CellType::BUBBLE) {
          --g.left;
          return 1;
        }
      return 0;
    default: return 0;
  }
}

// The creature a clear brings closer to its goal, counted once: the first animal above a cleared
// block in its column (it falls), and, for a group that hits its neighbours (2 to 4), an egg of
// the group's colour beside it (cracked or hatched), an ice beside it (the animal inside is freed)
// and an egg nest beside it (it hands out an egg).
struct CreatureSeen {
  std::array<const void*, 4 * kBoardSize * kBoardSize> seen{};
  std::size_t n = 0;
  bool First(const void* p) {
    if (std::find(seen.begin(), seen.begin() + n, p) != seen.begin() + n) return false;
    seen[n++] = p;
    return true;
  }
};

int AnimalAbove(std::array<GoalLeft, kGoalSlotCount>& goals, const Cell* c, CreatureSeen& seen) {
  for (const Cell* u = c->cellUp; u; u = u->cellUp) {
    const BlockBase* a = u->block;
    const BlockType k = a ? a->BlockType() : BlockType::NOONE;
    if (k != BlockType::ANIMAL && k != BlockType::ANIMAL_BIG) continue;
    return seen.First(a) ? SpendBlock(goals, k, a->BlockID()) : 0;
  }
  return 0;
}

int CreatureUnits(std::array<GoalLeft, kGoalSlotCount>& goals, const Cell* c, const BlockBase& cleared,
                  bool hitsNeighbours, CreatureSeen& seen) {
  int gain = 0;
  for (const Cell* n : std::array<const Cell*, 4>{c->gUp, c->gDown, c->gLeft, c->gRight}) {
    if (!n || !hitsNeighbours) continue;
    if (const BlockBase* e = n->block; e && e->BlockType() == BlockType::EGG) {
      const bool colour = e->BlockID() == cleared.BlockID() || (e->BlockID() >= 6 && e->BlockID() % 6 == 0);
      if (colour && seen.First(e)) gain += SpendBlock(goals, BlockType::EGG, 0);
    }
    if (const CellItemBase* i = n->cellItemBase; i && i->CellType() == CellType::ICE && seen.First(i))
      gain += SpendBlock(goals, BlockType::ANIMAL, i->CellID());
    if (const CellItemBase* i = n->cellItemBase; i && i->CellType() == CellType::EGG_NEST && i->CellLevel() > 0 && seen.First(i))
      gain += SpendBlock(goals, BlockType::EGG, 0);
  }
  return gain + AnimalAbove(goals, c, seen);
}

// Goal units a tapped group clears: its blocks with the bubbles over them, the cell items beside
// it that its clear hits (each once) and what the producers among them hand out, the blocks
// beside it that its clear wears down, the creatures it moves on, and the special it leaves when a goal asks for that kind.
int GroupGoalGain(const GameplayControl& gc, const std::vector<BlockBase*>& group) {
  auto goals = GoalsLeft(gc);
  int gain = 0;
  std::array<const CellItemBase*, 4 * kBoardSize * kBoardSize> hit{};
  std::size_t hits = 0;
  const bool merges = group.size() >= 5;  // a merging group hits no neighbours
  CreatureSeen creatures;
  const bool hitsNeighbours = !merges;
  for (const BlockBase* b : group) {
    gain += BlockUnits(goals, b);
    const Cell* c = b->cellBase();
    if (!c) continue;
    gain += CreatureUnits(goals, c, *b, hitsNeighbours, creatures);
    for (const Cell* n : std::array<const Cell*, 5>{c, c->gUp, c->gDown, c->gLeft, c->gRight}) {
      if (!n || !n->cellItemBase) continue;
      const CellItemBase* item = n->cellItemBase;
      // A hive takes a level, and sends a bee, for every block of its colour cleared beside it.
      if (item->CellType() == CellType::HIVE) {
        if (n != c && !merges && (item->CellID() == kAnyColourHive || item->CellID() == b->BlockID()))
          gain += SpendItem(goals, item);
        continue;
      }
      if (std::find(hit.begin(), hit.begin() + hits, item) != hit.begin() + hits) continue;
      hit[hits++] = item;
      gain += SpendItem(goals, item) + ItemBlockUnits(goals, item, b->BlockID()) + ProducerUnits(goals, item);
    }
  }
  gain += NeighbourBlockUnits(goals, group);
  const BlockType made = SpecialForGroupSize(static_cast<int>(group.size()));
  if (made != BlockType::NORMAL) gain += SpendBlock(goals, made, 0);
  else gain += ColourCreatureUnits(goals, group);
  return gain;
}

// Goal units a tapped special clears, estimated from the cells its skill reaches: its row, its
// column, the square around a bomb; a rainbow takes the colour worth most.
int SpecialGoalGain(const GameplayControl& gc, const Cell& at) {
  const BlockBase* self = at.block;
  const BlockType kind = self->BlockType();
  if (kind == BlockType::RAINBOW) {
    int best = 0;
    for (int colour = 0; colour < kColorCount; ++colour) {
      auto goals = GoalsLeft(gc);
      int gain = BlockUnits(goals, self);
      for (const Cell* c : gc.listAllCells)
        if (c->block && c->block->BlockType() == BlockType::NORMAL && c->block->BlockID() == colour)
          gain += BlockUnits(goals, c->block);
      best = std::max(best, gain);
    }
    return best;
  }
  auto goals = GoalsLeft(gc);
  int gain = BlockUnits(goals, self);
  CreatureSeen creatures;
  gain += AnimalAbove(goals, &at, creatures);
  for (const Cell* c : gc.listAllCells) {
    if (c == &at) continue;
    const int dx = std::abs(c->x - at.x), dy = std::abs(c->y - at.y);
    const bool reached = kind == BlockType::ROW_ROCKET      ? dy == 0
                         : kind == BlockType::COLUMN_ROCKET ? dx == 0
                                                            : dx <= kBombReach && dy <= kBombReach;
    if (!reached) continue;
    gain += BlockUnits(goals, c->block);
    gain += SpendItem(goals, c->cellItemBase) + ItemBlockUnits(goals, c->cellItemBase, -1);
    if (c->block) gain += AnimalAbove(goals, c, creatures);
  }
  return gain;
}

constexpr std::uint64_t kRandomPolicyStream = 0x52414e44;  // the random policy's own draws
constexpr std::uint64_t kPlayOutStream = 0x4c4f4f4b;       // the play-outs' refills

// Goal units reserved so far, as a share of the level's goal units at the start.
double GoalShare(const GameplayControl& gc, const std::array<int, kGoalSlotCount>& atStart) {
  int total = 0, done = 0;
  const auto& targets = gc.Targets();
  for (std::size_t i = 0; i < targets.size() && i < atStart.size(); ++i) {
    if (atStart[i] <= 0) continue;
    total += atStart[i];
    done += atStart[i] - std::clamp(targets[i]->realTimeAmount, 0, atStart[i]);
  }
  return total > 0 ? static_cast<double>(done) / total : 0.0;
}

bool Won() { return GameManager::state() == GameState::Win; }

}  // namespace

std::uint64_t MixSeeds(std::uint64_t a, std::uint64_t b) {
  std::uint64_t x = a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::optional<PolicyKind> ParsePolicyKind(std::string_view name) {
  if (name == "random") return PolicyKind::Random;
  if (name == "greedy") return PolicyKind::Greedy;
  if (name == "lookahead") return PolicyKind::Lookahead;
  return std::nullopt;
}

std::string_view PolicyKindName(PolicyKind kind) {
  switch (kind) {
    case PolicyKind::Random: return "random";
    case PolicyKind::Greedy: return "greedy";
    case PolicyKind::Lookahead: return "lookahead";
  }
  return "?";
}

std::string LevelSource::Label() const { return text.empty() ? "level " + std::to_string(level) : fileName; }

void ListTapOptions(const Harness& h, std::vector<TapOption>& out, bool onePerGroup) {
  out.clear();
  out.reserve(kBoardSize * kBoardSize);  // at most one a cell: the list never grows in play
  const GameplayControl& gc = h.control();
  thread_local std::vector<BlockBase*> group;
  group.reserve(kBoardSize * kBoardSize);
  std::array<bool, kBoardSize * kBoardSize> listed{};
  const auto index = [](const Cell* c) { return c->x * kBoardSize + c->y; };
  for (Cell* c : gc.listAllCells) {
    BlockBase* b = c->block;
    if (!b || b->isMoving || b->isEffecting) continue;
    if (c->cellItemBase && c->cellItemBase->CellType() == CellType::CHAIN) continue;
    const Harness::Move at{c->x, c->y};
    if (b->IsSpecial()) {
      out.push_back(TapOption{at, SpecialGoalGain(gc, *c), 0, true});
      continue;
    }
    if (b->BlockType() == BlockType::JELLY_BIRD) {
      // A merge spends no move and takes the tapped bird a level towards its goal.
      group.clear();
      group.push_back(b);
      c->GetNormalBlockAround(group);
      if (group.size() < 2) continue;
      auto goals = GoalsLeft(gc);
      out.push_back(TapOption{at, SpendBlock(goals, BlockType::JELLY_BIRD, b->BlockID()), static_cast<int>(group.size()), false});
      continue;
    }
    if (!IsGroupClearKind(b->BlockType()) || (onePerGroup && listed[index(c)])) continue;
    group.clear();
    group.push_back(b);
    c->GetNormalBlockAround(group);
    if (group.size() < static_cast<std::size_t>(kMinGroupSize)) continue;
    if (onePerGroup)
      for (const BlockBase* m : group)
        if (const Cell* mc = m->cellBase()) listed[index(mc)] = true;
    out.push_back(TapOption{at, GroupGoalGain(gc, group), static_cast<int>(group.size()), false});
  }
}

bool GreedyPrefers(const TapOption& a, const TapOption& b) {
  if (a.goalGain != b.goalGain) return a.goalGain > b.goalGain;
  if (a.groupSize != b.groupSize) return a.groupSize > b.groupSize;
  return a.special && !b.special;
}

std::optional<Harness::Move> GreedyChoice(const Harness& h, std::vector<TapOption>& options) {
  ListTapOptions(h, options, true);
  if (options.empty()) return std::nullopt;
  // The first best in board order: min_element keeps the first of equals.
  return std::min_element(options.begin(), options.end(), GreedyPrefers)->move;
}

void ResetForGame(Harness& h, std::uint64_t seed) {
  h.world().MakeCurrent();
  h.world().pool().SetKeepCopies(true);  // no pieces built in play from the second game on
  h.world().audio().ReserveSoundLog();
  h.control().ClearPool();
  h.world().random().Seed(seed);
}

bool LoadLevelSource(Harness& h, const LevelSource& level) {
  if (level.text.empty()) return h.LoadLevel(level.level);
  return h.LoadLevelText(level.text, level.fileName, level.level);
}

// ---- PolicyPlayer ----

struct PolicyPlayer::Game {
  const LevelSource* level = nullptr;  // null: PlayOn (no replay)
  std::uint64_t seed = 0;
  int frame = 0;  // frames since the start
  std::vector<TimedTap> taps;
  eng::Random rng;
};

PolicyPlayer::PolicyPlayer(PolicyKind kind, LookaheadOptions lookahead) : kind_(kind), lookahead_(lookahead) {
  lookahead_.candidates = std::max(1, lookahead_.candidates);
  lookahead_.rollouts = std::max(1, lookahead_.rollouts);
  lookahead_.depth = std::max(0, lookahead_.depth);
}

PolicyPlayer::~PolicyPlayer() = default;

GameResult PolicyPlayer::PlayGame(Harness& h, const LevelSource& level, std::uint64_t seed, int maxFrames,
                                  std::vector<TimedTap>* taps) {
  ResetForGame(h, seed);
  if (!LoadLevelSource(h, level) || !h.Start()) return GameResult{};
  Game g;
  g.level = &level;
  g.seed = seed;
  g.rng.Seed(MixSeeds(seed, kRandomPolicyStream));
  g.taps.swap(taps_);
  g.taps.clear();
  GameResult r = Run(h, g, maxFrames);
  if (taps) *taps = g.taps;
  taps_.swap(g.taps);
  return r;
}

GameResult PolicyPlayer::PlayOn(Harness& h, std::uint64_t seed, int maxFrames) {
  Game g;
  g.seed = seed;
  g.rng.Seed(MixSeeds(seed, kRandomPolicyStream));
  g.taps.swap(taps_);
  g.taps.clear();
  const GameResult r = Run(h, g, maxFrames);
  taps_.swap(g.taps);
  return r;
}

GameResult PolicyPlayer::Run(Harness& h, Game& g, int maxFrames) {
  eng::World& w = h.world();
  w.MakeCurrent();
  GameResult r;
  r.loaded = true;
  bool winSeen = false;
  for (g.frame = 0; g.frame < maxFrames; ++g.frame) {
    if (!winSeen && Won()) {
      winSeen = true;
      r.movesLeft = h.control().MoveCount();
    }
    if (h.LevelOver()) {
      r.finished = true;
      break;
    }
    if (h.AcceptsTaps()) {
      const std::optional<Harness::Move> m = Choose(h, g);
      w.MakeCurrent();  // the lookahead's play-outs ran in a world of their own
      if (m) {
        h.Tap(m->x, m->y);
        g.taps.push_back(TimedTap{g.frame, *m});
        ++r.taps;
      }
    }
    w.Step();
  }
  r.frames = g.frame;
  r.won = Won();
  if (!r.won) r.movesLeft = 0;
  r.stars = h.control().Star;
  r.score = h.control().Score();
  r.shuffles = h.control().shuffleBoardCount;
  return r;
}

std::optional<Harness::Move> PolicyPlayer::Choose(Harness& h, Game& g) {
  switch (kind_) {
    case PolicyKind::Random: {
      ListTapOptions(h, options_, false);
      if (options_.empty()) return std::nullopt;
      return options_[static_cast<std::size_t>(g.rng.Range(0, static_cast<int>(options_.size()) - 1))].move;
    }
    case PolicyKind::Greedy:
      return GreedyChoice(h, options_);
    case PolicyKind::Lookahead:
      if (!g.level) {
        eng::LogWarning("lookahead: plays a game from its start only; greedy goes on");
        return GreedyChoice(h, options_);
      }
      return ChooseLookahead(h, g);
  }
  return std::nullopt;
}

std::optional<Harness::Move> PolicyPlayer::ChooseLookahead(Harness& h, Game& g) {
  ListTapOptions(h, options_, true);
  if (options_.empty()) return std::nullopt;
  std::stable_sort(options_.begin(), options_.end(), GreedyPrefers);
  if (options_.size() == 1) return options_.front().move;
  const std::size_t n = std::min(options_.size(), static_cast<std::size_t>(lookahead_.candidates));
  // Copied: the play-outs list taps of their own.
  std::array<Harness::Move, kBoardSize * kBoardSize> candidates{};
  for (std::size_t i = 0; i < n; ++i) candidates[i] = options_[i].move;
  if (!scratch_) {
    HarnessOptions o;
    o.seed = g.seed;
    scratch_ = std::make_unique<Harness>(std::move(o));
  }
  std::size_t best = 0;
  double bestValue = -1;
  for (std::size_t i = 0; i < n; ++i) {
    double value = 0;
    for (int k = 0; k < lookahead_.rollouts; ++k) value += PlayOut(g, candidates[i], k);
    if (value > bestValue) {  // ties keep the earlier, greedier candidate
      bestValue = value;
      best = i;
    }
  }
  h.world().MakeCurrent();
  return candidates[best];
}

// Replays the game so far in the scratch world (same seed, same taps at the same frames: the same
// board), then draws the refills from a generator of the play-out's own, so the search never sees
// the game's future; taps the candidate and plays greedy on. Its value: a win is worth more than
// any loss (more so with moves left), a loss the share of goal units it reached.
double PolicyPlayer::PlayOut(const Game& g, Harness::Move candidate, int rollout) {
  Harness& s = *scratch_;
  eng::World& w = s.world();
  ResetForGame(s, g.seed);
  if (!LoadLevelSource(s, *g.level) || !s.Start()) return 0;
  std::array<int, kGoalSlotCount> atStart{};
  for (std::size_t i = 0; i < s.control().Targets().size() && i < atStart.size(); ++i)
    atStart[i] = s.control().Targets()[i]->HasGoal() ? s.control().Targets()[i]->realTimeAmount : 0;
  std::size_t next = 0;
  for (int frame = 0; frame < g.frame; ++frame) {
    if (next < g.taps.size() && g.taps[next].frame == frame) {
      s.Tap(g.taps[next].move.x, g.taps[next].move.y);
      ++next;
    }
    w.Step();
  }
  if (!s.AcceptsTaps()) {
    eng::LogWarning("lookahead: the replay of ", g.level->Label(), " seed ", g.seed, " went another way");
    return 0;
  }
  w.random().Seed(MixSeeds(MixSeeds(g.seed, kPlayOutStream), g.taps.size() * 64 + static_cast<std::uint64_t>(rollout)));
  s.Tap(candidate.x, candidate.y);
  w.Step();
  int moves = 0;
  bool winSeen = false;
  int movesLeftAtWin = 0;
  for (int frame = g.frame + 1; frame < kMaxFrames; ++frame) {
    if (!winSeen && Won()) {
      winSeen = true;
      movesLeftAtWin = s.control().MoveCount();
      break;  // decided: the win sequence adds nothing the value needs
    }
    if (s.LevelOver()) break;
    if (s.AcceptsTaps()) {
      if (lookahead_.depth > 0 && moves >= lookahead_.depth) break;
      ListTapOptions(s, options_, true);
      if (!options_.empty()) {
        const Harness::Move m = std::min_element(options_.begin(), options_.end(), GreedyPrefers)->move;
        s.Tap(m.x, m.y);
        ++moves;
      }
    }
    w.Step();
  }
  if (winSeen) return kWinValue + kMoveLeftValue * movesLeftAtWin;
  return GoalShare(s.control(), atStart);
}
