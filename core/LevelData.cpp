/*
 * Turns level and catalogue text into checked records, and writes records back as ordered JSON.
 * Parsed values are reached through a view, JsonView or core_json::TapeView, and the same reader
 * templates walk either, so both routes refuse with the same words. A Reader remembers the first
 * refusal; the reading functions hand false upwards until the outermost one returns nullopt. The
 * "_" texts are checked with the same SplitDecimalFieldsInto that the decoding helpers use later,
 * so the two sides must keep the same rules.
 */
#include "core/LevelData.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/JsonTape.h"
#include "engine/Log.h"

namespace {

using nlohmann::json;

// Larger texts are no level file; refusing them early keeps the parser's memory bounded.
constexpr std::size_t kMaxLevelTextBytes = 4u * 1024u * 1024u;

// Where a member is, as a refusal names it ("cellsData[3].b[1]"). Only a refusal builds the text,
// so reading a good file builds no paths.
struct Path {
  // Kept as a pointer, not copied, so the text must outlive the Path; the callers here pass string
  // literals.
  const char* top;
  int index = -1;                // top[index]
  const char* member = nullptr;  // .member
  int sub = -1;                  // .member[sub]

  // Sets the inner index once a member is named, otherwise the outer one, so the order of calls
  // matters: Path{"cellsData"}.At(3).Member("b").At(1) prints as cellsData[3].b[1].
  Path At(int i) const {
    Path p = *this;
    (member ? p.sub : p.index) = i;
    return p;
  }
  Path Member(const char* name) const {
    Path p = *this;
    p.member = name;
    return p;
  }
  std::string str() const {
    std::string s = top;
    if (index >= 0) s += "[" + std::to_string(index) + "]";
    if (member) s += std::string(".") + member;
    if (sub >= 0) s += "[" + std::to_string(sub) + "]";
    return s;
  }
};

// A parsed JSON value as the reader asks about it: a value of the general JSON library (the
// editor's and the tools' records) or of the level files' own reader. Both answer alike, so the
// checks below are written once and refuse a text with the same words whichever read it.
class JsonView {
 public:
  // Only the address is kept, so the json value must outlive this view and its copies.
  explicit JsonView(const json& j) : j_(&j) {}
  bool is_object() const { return j_->is_object(); }
  bool is_array() const { return j_->is_array(); }
  bool is_string() const { return j_->is_string(); }
  bool is_number_integer() const { return j_->is_number_integer(); }
  bool is_number_unsigned() const { return j_->is_number_unsigned(); }
  const char* type_name() const { return j_->type_name(); }
  std::int64_t integer() const { return j_->get<std::int64_t>(); }
  std::uint64_t unsignedInteger() const { return j_->get<std::uint64_t>(); }
  // get_ref throws on a value that is not a string, so callers test is_string() first. The result
  // points into the json value's own text.
  std::string_view string() const { return j_->get_ref<const std::string&>(); }
  std::size_t size() const { return j_->size(); }
  // Leaves `out` untouched when the member is absent, which lets callers keep their defaults.
  bool Find(const char* name, JsonView& out) const {
    auto it = j_->find(name);
    if (it == j_->end()) return false;
    out = JsonView(*it);
    return true;
  }
  // Stops at the first element for which `f` returns false and passes that false on; an empty
  // array gives true.
  template <class F>
  bool Each(F&& f) const {
    std::size_t k = 0;
    for (const json& v : *j_)
      if (!f(k++, JsonView(v))) return false;
    return true;
  }

 private:
  const json* j_;
};

// Reads the members of one record and stops at the first refusal.
template <class View>
class Reader {
 public:
  // The file name is held as a view, so its characters must outlive the Reader. With a null
  // `error` a refusal is only logged.
  Reader(std::string_view file, LevelParseError* error) : file_(file), error_(error) {}

  // Returns false in every case, so a check can end with "return Fail(...)". Only the first
  // refusal is logged and stored; later calls change nothing. An empty member means the text as a
  // whole, and the log then drops the member prefix.
  bool Fail(std::string member, std::string reason) {
    if (failed_) return false;
    failed_ = true;
    eng::LogWarning("Level file ", file_, " rejected: ", member.empty() ? std::string() : member + ": ", reason);
    // Moves both strings away, so it has to come after the log line that reads them.
    if (error_) *error_ = LevelParseError{std::move(member), std::move(reason)};
    return false;
  }
  // Builds the path text only if no refusal has been recorded yet.
  bool Fail(const Path& where, std::string reason) { return failed_ ? false : Fail(where.str(), std::move(reason)); }
  bool failed() const { return failed_; }

  // An integer member that fits in int; absent keeps `out`.
  bool Int(const View& obj, const char* name, const Path& path, int& out) {
    // JsonView has no default constructor, so `v` starts as a copy of `obj` and Find replaces it.
    View v = obj;
    if (!obj.Find(name, v)) return true;
    return IntValue(v, path, out);
  }
  bool IntValue(const View& v, const Path& path, int& out) {
    if (!v.is_number_integer()) return Fail(path, std::string("is not an integer (") + v.type_name() + ")");
    // Unsigned values are compared before any conversion to a signed type. Read as int64,
    // 18446744073709551615 would turn into -1 and pass the range test below; here it exceeds
    // 2147483647 and is refused.
    if (v.is_number_unsigned()) {
      const std::uint64_t u = v.unsignedInteger();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return Fail(path, "is out of range");
      out = static_cast<int>(u);
      return true;
    }
    const std::int64_t s = v.integer();
    if (s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max())
      return Fail(path, "is out of range");
    out = static_cast<int>(s);
    return true;
  }
  bool String(const View& obj, const char* name, const Path& path, std::string& out) {
    View v = obj;
    if (!obj.Find(name, v)) return true;
    if (!v.is_string()) return Fail(path, std::string("is not a string (") + v.type_name() + ")");
    out.assign(v.string());
    return true;
  }
  // An array member: false when absent (or refused: see failed()).
  bool Array(const View& obj, const char* name, const Path& path, View& out) {
    if (!obj.Find(name, out)) return false;
    if (!out.is_array()) return Fail(path, std::string("is not an array (") + out.type_name() + ")");
    return true;
  }
  bool IntArray4(const View& obj, const char* name, const Path& path, std::array<int, 4>& out) {
    View a = obj;
    // Array returns false both for an absent member and for a refused one. `!failed_` separates
    // them: absent is a success that leaves `out` as it was.
    if (!Array(obj, name, path, a)) return !failed_;
    // Has to precede the loop, because `k` indexes the four entries of `out` directly.
    if (a.size() != 4) return Fail(path, "has " + std::to_string(a.size()) + " entries, not 4");
    return a.Each([&](std::size_t k, const View& v) { return IntValue(v, path.At(static_cast<int>(k)), out[k]); });
  }

 private:
  std::string_view file_;
  LevelParseError* error_;
  bool failed_ = false;
};

// Makes text from a file fit for a one-line message: control characters become '?', so a line
// break cannot split the log line, and anything past 40 bytes is cut and marked with "...".
std::string Quote(std::string_view s) {
  std::string out = "\"";
  // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
  // control characters and UTF-8 text would turn into question marks.
  for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
  if (s.size() > 40) out += "...";
  return out + "\"";
}

// The two decimal fields of a cell's "p", "type" or "i" text, without building a list.
std::optional<std::array<int, 2>> TwoFields(std::string_view text) {
  std::array<int, 2> out{};
  // One field gives a count of 1 and a third field gives -1, so a single comparison refuses both:
  // "3_4" yields {3, 4}, while "3" and "3_4_5" yield nullopt.
  if (SplitDecimalFieldsInto(text, out.data(), 2) != 2) return std::nullopt;
  return out;
}

// Fills `cell` with the raw members first, then decodes and checks the texts. `p` and `type` are
// in effect required: when absent they stay empty, and an empty text has no decimal field. The
// other members may be missing. `seen` is shared by the cells of one level.
template <class View>
bool ReadCell(Reader<View>& r, const View& j, const Path& path, CellDataSaveModule& cell,
              bool (&seen)[kBoardSize][kBoardSize]) {
  if (!j.is_object()) return r.Fail(path, std::string("is not an object (") + j.type_name() + ")");
  // The chain stops at the first refusal, so the member reported follows this order, not the order
  // in the file.
  if (!r.String(j, "p", path.Member("p"), cell.p) || !r.String(j, "type", path.Member("type"), cell.type) ||
      !r.IntArray4(j, "c", path.Member("c"), cell.c) || !r.IntArray4(j, "b", path.Member("b"), cell.b) ||
      !r.String(j, "i", path.Member("i"), cell.i) || !r.Int(j, "bb", path.Member("bb"), cell.bb) ||
      !r.Int(j, "cage", path.Member("cage"), cell.cage) || !r.Int(j, "tI", path.Member("tI"), cell.tI) ||
      !r.Int(j, "tO", path.Member("tO"), cell.tO))
    return false;

  auto fields = TwoFields(cell.p);
  if (!fields) return r.Fail(path.Member("p"), Quote(cell.p) + " is not two decimal fields joined by \"_\"");
  const int x = (*fields)[0], y = (*fields)[1];
  // Guards the `seen` lookup below, which uses x and y as indexes.
  if (x < 0 || x >= kBoardSize || y < 0 || y >= kBoardSize)
    return r.Fail(path.Member("p"), "position " + cell.p + " outside 0..8");
  // Compares decoded numbers, not texts, so "1_2" and "01_2" count as the same position.
  if (seen[x][y]) return r.Fail(path.Member("p"), "position " + cell.p + " repeated");
  seen[x][y] = true;

  auto kinds = TwoFields(cell.type);
  if (!kinds) return r.Fail(path.Member("type"), Quote(cell.type) + " is not two decimal fields joined by \"_\"");
  if (!IsDefined<CellType>((*kinds)[0]))
    return r.Fail(path.Member("type"), "unknown cell kind " + std::to_string((*kinds)[0]));
  if (!IsDefined<BlockType>((*kinds)[1]))
    return r.Fail(path.Member("type"), "unknown block kind " + std::to_string((*kinds)[1]));

  // An empty text means no spawn rule and skips the checks, matching ParseSpawnRule. A rule with
  // percentage 0 must still name a defined block kind.
  if (!cell.i.empty()) {
    auto rule = TwoFields(cell.i);
    if (!rule) return r.Fail(path.Member("i"), Quote(cell.i) + " is not two decimal fields joined by \"_\"");
    if (!IsDefined<BlockType>((*rule)[0]))
      return r.Fail(path.Member("i"), "unknown block kind " + std::to_string((*rule)[0]));
    if ((*rule)[1] < 0 || (*rule)[1] > 100)
      return r.Fail(path.Member("i"), "percentage " + std::to_string((*rule)[1]) + " outside 0..100");
  }
  if (cell.bb != 0 && cell.bb != 1) return r.Fail(path.Member("bb"), "is neither 0 nor 1");
  if (cell.cage != 0 && cell.cage != 1) return r.Fail(path.Member("cage"), "is neither 0 nor 1");
  // -1 is the default and means no teleport, so it has to pass.
  if (cell.tI < -1) return r.Fail(path.Member("tI"), "teleport id below -1");
  if (cell.tO < -1) return r.Fail(path.Member("tO"), "teleport id below -1");
  return true;
}

// Checks each goal in decoded form but stores the original text, which Goal() decodes again on
// demand.
template <class View>
bool ReadTargets(Reader<View>& r, const View& a, std::vector<std::string>& out) {
  out.reserve(a.size());
  return a.Each([&](std::size_t k, const View& v) {
    const Path path = Path{"targets"}.At(static_cast<int>(k));
    if (!v.is_string()) return r.Fail(path, std::string("is not a string (") + v.type_name() + ")");
    const std::string_view s = v.string();
    auto goal = ParseGoalString(s);
    if (!goal) return r.Fail(path, Quote(s) + " is not five decimal fields joined by \"_\"");
    if (goal->amount < 0) return r.Fail(path, "negative amount");
    // A goal with amount 0 is an empty slot, so its kinds and its place are not checked. The list
    // may therefore be longer than kGoalSlotCount as long as the extra entries have amount 0.
    if (goal->amount != 0) {
      if (k >= static_cast<std::size_t>(kGoalSlotCount))
        return r.Fail(path, "more goals than the " + std::to_string(kGoalSlotCount) + " goal displays");
      // Only the kind field that the goal's class selects is checked; the other may hold any int.
      if (goal->isCellItemGoal && !IsDefined<CellType>(goal->cellType))
        return r.Fail(path, "unknown cell kind " + std::to_string(goal->cellType));
      if (!goal->isCellItemGoal && !IsDefined<BlockType>(goal->blockType))
        return r.Fail(path, "unknown block kind " + std::to_string(goal->blockType));
    }
    out.emplace_back(s);
    return true;
  });
}

// The whole record from a parsed value.
template <class View>
std::optional<LevelDataModule> ReadLevel(const View& j, std::string_view fileName, LevelParseError* error) {
  Reader<View> r(fileName, error);
  if (!j.is_object()) {
    r.Fail("", std::string("not a JSON object (") + j.type_name() + ")");
    return std::nullopt;
  }
  LevelDataModule level;
  if (!r.Int(j, "limitMove", Path{"limitMove"}, level.limitMove)) return std::nullopt;
  // An absent limitMove stays 0 and passes here; CheckPlayable is what refuses 0.
  if (level.limitMove < 0) {
    r.Fail("limitMove", "is negative");
    return std::nullopt;
  }
  View stars = j;
  if (r.Array(j, "starsScore", Path{"starsScore"}, stars)) {
    level.starsScore.reserve(stars.size());
    const bool ok = stars.Each([&](std::size_t k, const View& v) {
      int value = 0;
      if (!r.IntValue(v, Path{"starsScore"}.At(static_cast<int>(k)), value)) return false;
      level.starsScore.push_back(value);
      return true;
    });
    if (!ok) return std::nullopt;
  }
  // Reached with an absent array as well as a good one. A refused array ends here, while an absent
  // one goes on to the size check and is refused there with 0 entries.
  if (r.failed()) return std::nullopt;
  if (level.starsScore.size() != 3) {
    r.Fail("starsScore", "has " + std::to_string(level.starsScore.size()) + " entries, not 3");
    return std::nullopt;
  }
  // Index 2 exists only because of the size check above.
  if (level.starsScore[2] <= 0) {
    r.Fail("starsScore", "third threshold is not above 0");
    return std::nullopt;
  }
  if (!r.Int(j, "level", Path{"level"}, level.level)) return std::nullopt;

  View cells = j;
  if (r.Array(j, "cellsData", Path{"cellsData"}, cells)) {
    // Starts all false and lives for the whole loop, so that a repeat is found between any two
    // cells.
    bool seen[kBoardSize][kBoardSize]{};
    // A valid level has at most one cell per board position, so more room is never needed. A
    // longer array cannot pass, since some position in it would repeat or lie outside the board.
    level.cellsData.reserve(std::min<std::size_t>(cells.size(), kBoardSize * kBoardSize));
    const bool ok = cells.Each([&](std::size_t k, const View& v) {
      // The reference stays valid during ReadCell because nothing else is appended meanwhile. A
      // refused cell stays in the list, but the whole level is then dropped.
      CellDataSaveModule& cell = level.cellsData.emplace_back();
      return ReadCell(r, v, Path{"cellsData"}.At(static_cast<int>(k)), cell, seen);
    });
    if (!ok) return std::nullopt;
  }
  if (r.failed()) return std::nullopt;

  View targets = j;
  if (r.Array(j, "targets", Path{"targets"}, targets)) {
    if (!ReadTargets(r, targets, level.targets)) return std::nullopt;
  }
  if (r.failed()) return std::nullopt;
  return level;
}

}  // namespace

// ---- Decoded fields ----

int SplitDecimalFieldsInto(std::string_view text, int* out, int capacity) {
  int count = 0;
  std::size_t start = 0;
  // Each pass reads one field. For "-1_20" the first pass takes "-1" and the second "20", which
  // ends at the end of the text, so the result is 2 with out = {-1, 20}.
  for (;;) {
    std::size_t end = text.find('_', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view f = text.substr(start, end - start);
    // The sign is set aside only for the digit test; the conversion below reads the whole field,
    // sign included.
    std::string_view digits = (!f.empty() && f.front() == '-') ? f.substr(1) : f;
    // Catches a lone "-", an empty text and the empty field left by a leading, doubled or trailing
    // "_".
    if (digits.empty()) return -1;
    for (char c : digits)
      if (c < '0' || c > '9') return -1;
    int v = 0;
    // from_chars takes a range, so the field needs no terminating zero, and it reports overflow:
    // "2147483648" does not fit in a 32-bit int and gives -1.
    auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    if (ec != std::errc() || p != f.data() + f.size()) return -1;
    // Tested before the write, so `out` is never overrun. On a return of -1 the earlier fields
    // have already been stored, so callers must not use `out` then.
    if (count == capacity) return -1;
    out[count++] = v;
    // A trailing "_" does not stop here: "5_" goes round once more and fails on its empty last
    // field.
    if (end == text.size()) break;
    start = end + 1;
  }
  return count;
}

std::optional<std::vector<int>> SplitDecimalFields(std::string_view text, int fields) {
  if (fields > 0) {
    // With the capacity set to `fields`, too many fields give -1 and too few a smaller count, so
    // one comparison covers both.
    std::vector<int> out(static_cast<std::size_t>(fields));
    if (SplitDecimalFieldsInto(text, out.data(), fields) != fields) return std::nullopt;
    return out;
  }
  // Any number of fields: one per '_' and one more.
  std::vector<int> out(static_cast<std::size_t>(std::count(text.begin(), text.end(), '_')) + 1);
  // The list has room for one field more than there are "_" characters, so the capacity is never
  // exceeded and -1 can only mean a bad field.
  const int n = SplitDecimalFieldsInto(text, out.data(), static_cast<int>(out.size()));
  if (n < 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Repeats the range test of ReadCell, and the two must agree: Position() would silently turn a
// cell refused here into 0, 0.
std::optional<CellPosition> ParseCellPosition(std::string_view p) {
  auto f = TwoFields(p);
  if (!f) return std::nullopt;
  CellPosition pos{(*f)[0], (*f)[1]};
  if (pos.x < 0 || pos.x >= kBoardSize || pos.y < 0 || pos.y >= kBoardSize) return std::nullopt;
  return pos;
}

// Has to accept the same kinds as ReadCell, because Kinds() replaces a nullopt with NOONE for
// both.
std::optional<CellKinds> ParseCellKinds(std::string_view type) {
  auto f = TwoFields(type);
  if (!f) return std::nullopt;
  auto cell = FromInt<CellType>((*f)[0]);
  auto block = FromInt<BlockType>((*f)[1]);
  if (!cell || !block) return std::nullopt;
  return CellKinds{*cell, *block};
}

std::optional<SpawnRule> ParseSpawnRule(std::string_view i) {
  // An empty text is a success with the default rule; nullopt is kept for malformed text.
  if (i.empty()) return SpawnRule{};
  auto f = TwoFields(i);
  if (!f) return std::nullopt;
  auto block = FromInt<BlockType>((*f)[0]);
  if (!block || (*f)[1] < 0 || (*f)[1] > 100) return std::nullopt;
  return SpawnRule{*block, (*f)[1]};
}

std::optional<LevelGoal> ParseGoalString(std::string_view s) {
  std::array<int, 5> fields{};
  if (SplitDecimalFieldsInto(s, fields.data(), 5) != 5) return std::nullopt;
  const auto* f = &fields;
  LevelGoal g;
  // Any first field other than 0 makes a block goal. "0_3_0_20_1" gives a cell item goal with
  // cellType 3, blockType 0, amount 20 and id 1. The sign of the amount and the kinds are left to
  // ReadTargets.
  g.isCellItemGoal = (*f)[0] == 0;
  g.cellType = (*f)[1];
  g.blockType = (*f)[2];
  g.amount = (*f)[3];
  g.id = (*f)[4];
  return g;
}

LevelGoal LevelDataModule::Goal(int k) const {
  // The test for a negative k comes before the cast to size_t, which would turn it into a huge
  // index.
  if (k < 0 || k >= kGoalSlotCount || k >= static_cast<int>(targets.size())) return {};
  return ParseGoalString(targets[static_cast<std::size_t>(k)]).value_or(LevelGoal{});
}

LevelType LevelsInfoModule::TypeOf(int level) const {
  if (level < 0 || level >= static_cast<int>(listLevelType.size())) return LevelType::Animal;
  return listLevelType[static_cast<std::size_t>(level)];
}

// ---- Reading ----

std::optional<LevelDataModule> LevelDataFromJson(const json& j, std::string_view fileName, LevelParseError* error) {
  return ReadLevel(JsonView(j), fileName, error);
}

std::optional<LevelDataModule> ParseLevelData(std::string_view text, std::string_view fileName, LevelParseError* error) {
  if (text.size() > kMaxLevelTextBytes) {
    // No value has been parsed yet; the Reader serves only to log and store the refusal in the
    // usual form.
    Reader<JsonView>(fileName, error).Fail("", "larger than " + std::to_string(kMaxLevelTextBytes) + " bytes");
    return std::nullopt;
  }
  // One tape per thread, kept: its lists have grown to the size of a level file after the first.
  thread_local core_json::Tape tape;
  if (!tape.Parse(text)) {
    Reader<JsonView>(fileName, error).Fail("", "not JSON");
    return std::nullopt;
  }
  // The record holds its own copies of the texts, so it stays valid when the next call on this
  // thread reuses the tape.
  return ReadLevel(core_json::TapeView(tape, 0), fileName, error);
}

std::optional<LevelsInfoModule> ParseLevelsInfo(std::string_view text, std::string_view fileName, LevelParseError* error) {
  Reader<JsonView> r(fileName, error);
  if (text.size() > kMaxLevelTextBytes) {
    r.Fail("", "too large");
    return std::nullopt;
  }
  // The last argument turns exceptions off: bad text gives a discarded value, which has to be
  // tested for before any other use.
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    r.Fail("", "not JSON");
    return std::nullopt;
  }
  if (!j.is_object()) {
    r.Fail("", std::string("not a JSON object (") + j.type_name() + ")");
    return std::nullopt;
  }
  LevelsInfoModule info;
  JsonView list(j);
  // An absent list is no refusal: the catalogue stays empty and TypeOf answers Animal for every
  // level.
  if (r.Array(JsonView(j), "listLevelType", Path{"listLevelType"}, list)) {
    const bool ok = list.Each([&](std::size_t k, const JsonView& entry) {
      int v = 0;
      const Path path = Path{"listLevelType"}.At(static_cast<int>(k));
      if (!r.IntValue(entry, path, v)) return false;
      auto t = FromInt<LevelType>(v);
      if (!t) return r.Fail(path, "unknown level kind " + std::to_string(v));
      // Entries are appended in file order because TypeOf uses the level number as the index.
      // Skipping an unknown kind instead of refusing it would shift the levels after it.
      info.listLevelType.push_back(*t);
      return true;
    });
    if (!ok) return std::nullopt;
  }
  if (r.failed()) return std::nullopt;
  return info;
}

// ---- Writing ----

nlohmann::ordered_json ToJson(const CellDataSaveModule& cell) {
  // ordered_json keeps members in the order of insertion, where plain json sorts them by name, so
  // the order of these assignments is the order in the file. Members with default values are
  // written too.
  nlohmann::ordered_json j;
  j["p"] = cell.p;
  j["type"] = cell.type;
  j["c"] = cell.c;
  j["b"] = cell.b;
  j["i"] = cell.i;
  j["bb"] = cell.bb;
  j["cage"] = cell.cage;
  j["tI"] = cell.tI;
  j["tO"] = cell.tO;
  return j;
}

nlohmann::ordered_json ToJson(const LevelDataModule& level) {
  nlohmann::ordered_json j;
  j["limitMove"] = level.limitMove;
  j["starsScore"] = level.starsScore;
  j["level"] = level.level;
  // Starting from an explicit array makes a level without cells write [] and not null, which the
  // reader would refuse as not an array.
  auto cells = nlohmann::ordered_json::array();
  for (const auto& c : level.cellsData) cells.push_back(ToJson(c));
  j["cellsData"] = std::move(cells);
  j["targets"] = level.targets;
  return j;
}

nlohmann::ordered_json ToJson(const LevelsInfoModule& info) {
  nlohmann::ordered_json j;
  auto list = nlohmann::ordered_json::array();
  for (LevelType t : info.listLevelType) list.push_back(ToInt(t));
  j["listLevelType"] = std::move(list);
  return j;
}

nlohmann::ordered_json ToJson(const DownloadAPIArg& arg) {
  nlohmann::ordered_json j;
  j["path"] = arg.path;
  return j;
}

std::string WriteLevelData(const LevelDataModule& level, int indent) {
  // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw.
  // Valid non-ASCII text is written unescaped.
  return ToJson(level).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Apart from the fixed member name this holds only numbers, so the default handler meets no
// invalid text.
std::string WriteLevelsInfo(const LevelsInfoModule& info, int indent) { return ToJson(info).dump(indent); }

// The indent of -1 keeps the result on one line, as a header value must be.
std::string WriteDownloadAPIArg(const DownloadAPIArg& arg) {
  // ASCII only: the text travels in an HTTP header.
  return ToJson(arg).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// The number goes in without padding and no extension is added: 7 gives "Levels/Level_7".
std::string LevelResourcePath(int level) { return "Levels/Level_" + std::to_string(level); }
std::string LevelOnlinePath(int level) { return "/Level_" + std::to_string(level) + ".json"; }
