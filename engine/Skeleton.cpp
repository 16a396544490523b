#include "engine/Skeleton.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"

namespace eng {

struct SkeletonData {
  struct Part {
    std::string name;
    std::map<std::string, std::string> sprites;  // skin -> sprite
    Vec2 offset{};
    Vec2 size{1, 1};
    int order = 0;
  };
  struct Key {
    float t = 0;
    Vec2 offset{};  // added to the part's own offset
    Vec2 scale{1, 1};
    float rotation = 0;
    float alpha = 1;
  };
  struct Clip {
    float duration = 0;
    bool loop = false;
    // Per part, by time; empty: the part is not animated. Filled by KeysReady.
    mutable std::vector<std::vector<Key>> keys;
    std::size_t keysAt = 0, keysLength = 0;  // the clip's "keys" in `text` (length 0: none)
  };
  std::vector<Part> parts;
  std::map<std::string, Clip, std::less<>> clips;  // found by any string, so a clip name makes no copy
  std::set<std::string> skins{"default"};

  // The keys only move the parts on screen: they are read when the figure is first posed, so a
  // program that draws nothing never parses them. Timing (clips, durations, loops) never waits on
  // them. A malformed key is logged then, and the figure draws nothing.
  std::string file;  // for the log line
  mutable std::string text;  // the file's text until the keys are read
  bool KeysReady() const;

 private:
  mutable std::once_flag keysOnce_;
  mutable bool keysOk_ = false;
  void ReadKeys() const;
};

namespace {

using Json = nlohmann::json;
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;
constexpr int kMaxTracks = 16;

struct ParseError {
  std::string what;
};

bool Finite(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

float Number(const Json& obj, const char* key, float fallback, const std::string& where) {
  if (!obj.contains(key)) return fallback;
  const Json& v = obj[key];
  if (!Finite(v)) throw ParseError{where + ": \"" + key + "\" is not a number"};
  return v.get<float>();
}

Vec2 Pair(const Json& obj, const char* key, Vec2 fallback, const std::string& where) {
  if (!obj.contains(key)) return fallback;
  const Json& v = obj[key];
  if (!v.is_array() || v.size() != 2 || !Finite(v[0]) || !Finite(v[1]))
    throw ParseError{where + ": \"" + key + "\" is not a pair of numbers"};
  return {v[0].get<float>(), v[1].get<float>()};
}

// The outline of a file is read without building its whole JSON: members are found by a scan that
// steps over every value it does not need (bracket and string aware), and only the small values
// (parts, durations, loop flags) are parsed. The keys, most of the text, are only stepped over.
class Scan {
 public:
  explicit Scan(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}
  std::size_t at() const { return at_; }

  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }
  bool AtEnd() {
    Space();
    return at_ == text_.size();
  }
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  char Peek() {
    Space();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  // A string, decoded; nullopt if there is none here.
  std::optional<std::string> String() {
    Space();
    const std::size_t from = at_;
    if (!SkipString()) return std::nullopt;
    const std::string_view raw = text_.substr(from + 1, at_ - from - 2);
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
    const Json decoded = Json::parse(text_.substr(from, at_ - from), nullptr, false);
    if (!decoded.is_string()) return std::nullopt;
    return decoded.get<std::string>();
  }
  // Steps over one value; its text, or nullopt when the brackets or strings do not close.
  std::optional<std::string_view> Value() {
    Space();
    const std::size_t from = at_;
    int depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        if (!SkipString()) return std::nullopt;
        if (depth == 0) break;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) break;  // the end of the enclosing value
        if (--depth == 0) {
          ++at_;
          break;
        }
      } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
        break;
      }
      ++at_;
    }
    if (depth != 0 || at_ == from) return std::nullopt;
    return text_.substr(from, at_ - from);
  }
  // Calls `member(name, scan)` for each member of the object here, with the scan at its value,
  // which `member` must step over. False when the object is not well formed.
  template <class F>
  bool Members(F&& member) {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    for (;;) {
      auto name = String();
      if (!name || !Take(':')) return false;
      if (!member(*name, *this)) return false;
      if (Take('}')) return true;
      if (!Take(',')) return false;
    }
  }

 private:
  bool SkipString() {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    for (++at_; at_ < text_.size(); ++at_) {
      if (text_[at_] == '\\') ++at_;
      else if (text_[at_] == '"') return ++at_, true;
    }
    return false;
  }
  std::string_view text_;
  std::size_t at_;
};

// A small value of the outline, parsed; throws when it is not JSON.
Json Small(Scan& scan, const std::string& where) {
  const auto text = scan.Value();
  Json v = text ? Json::parse(*text, nullptr, false) : Json(Json::value_t::discarded);
  if (v.is_discarded()) throw ParseError{where + " is not valid JSON"};
  return v;
}

void ReadParts(const Json& list, SkeletonData& data) {
  if (!list.is_array()) throw ParseError{"no \"parts\" list"};
  std::set<std::string> names;
  for (const Json& p : list) {
    const std::string where = "part " + std::to_string(data.parts.size());
    if (!p.is_object()) throw ParseError{where + " is not an object"};
    SkeletonData::Part part;
    if (!p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty())
      throw ParseError{where + " has no name"};
    part.name = p["name"].get<std::string>();
    if (!names.insert(part.name).second) throw ParseError{"part \"" + part.name + "\" twice"};
    if (p.contains("sprites")) {
      if (!p["sprites"].is_object()) throw ParseError{where + ": \"sprites\" is not an object"};
      for (auto it = p["sprites"].begin(); it != p["sprites"].end(); ++it) {
        if (!it.value().is_string()) throw ParseError{where + ": sprite of skin \"" + it.key() + "\" is not text"};
        part.sprites[it.key()] = it.value().get<std::string>();
        data.skins.insert(it.key());
      }
    }
    part.offset = Pair(p, "offset", part.offset, where);
    part.size = Pair(p, "size", part.size, where);
    part.order = static_cast<int>(data.parts.size());
    if (p.contains("order")) {
      if (!p["order"].is_number_integer()) throw ParseError{where + ": \"order\" is not a whole number"};
      part.order = p["order"].get<int>();
    }
    data.parts.push_back(std::move(part));
  }
}

SkeletonData::Clip ReadClip(Scan& scan, const std::string& where) {
  if (scan.Peek() != '{') throw ParseError{where + " is not an object"};
  SkeletonData::Clip clip;
  bool hasDuration = false;
  Json duration, loop;
  const bool ok = scan.Members([&](const std::string& name, Scan& s) {
    if (name == "duration") {
      duration = Small(s, where);
      hasDuration = true;
    } else if (name == "loop") {
      loop = Small(s, where);
    } else if (name == "keys") {
      if (s.Peek() != '{') throw ParseError{where + ": \"keys\" is not an object"};
      const std::size_t from = s.at();
      const auto keys = s.Value();
      if (!keys) return false;
      clip.keysAt = from;
      clip.keysLength = keys->size();
    } else if (!s.Value()) {
      return false;
    }
    return true;
  });
  if (!ok) throw ParseError{where + " is not valid JSON"};
  if (!hasDuration) throw ParseError{where + " has no duration"};
  if (!Finite(duration)) throw ParseError{where + ": \"duration\" is not a number"};
  clip.duration = duration.get<float>();
  if (clip.duration < 0) throw ParseError{where + ": negative duration"};
  if (!loop.is_null()) {
    if (!loop.is_boolean()) throw ParseError{where + ": \"loop\" is not true or false"};
    clip.loop = loop.get<bool>();
  }
  return clip;
}

// Everything but the keys into `data`; the text is kept for them.
void ReadOutline(std::string text, SkeletonData& data) {
  Scan scan(text);
  if (scan.Peek() != '{') throw ParseError{"not an object"};
  bool hasParts = false;
  const bool ok = scan.Members([&](const std::string& name, Scan& s) {
    if (name == "parts") {
      data.parts.clear();
      data.skins = {"default"};
      ReadParts(Small(s, "\"parts\""), data);
      hasParts = true;
    } else if (name == "clips") {
      if (s.Peek() != '{') throw ParseError{"\"clips\" is not an object"};
      data.clips.clear();
      return s.Members([&](const std::string& clip, Scan& c) {
        data.clips[clip] = ReadClip(c, "clip \"" + clip + "\"");
        return true;
      });
    } else if (!s.Value()) {
      return false;
    }
    return true;
  });
  if (!ok || !scan.AtEnd()) throw ParseError{"not valid JSON"};
  if (!hasParts) throw ParseError{"no \"parts\" list"};
  data.text = std::move(text);
}

// The keys of one clip from their text.
void ReadClipKeys(const SkeletonData::Clip& clip, std::string_view text, const std::string& where,
                  const std::map<std::string, std::size_t, std::less<>>& partIndex) {
  clip.keys.assign(partIndex.size(), {});
  if (clip.keysLength == 0) return;
  const Json keysJson = Json::parse(text.substr(clip.keysAt, clip.keysLength), nullptr, false);
  if (!keysJson.is_object()) throw ParseError{where + ": \"keys\" is not valid JSON"};
  for (auto k = keysJson.begin(); k != keysJson.end(); ++k) {
    auto found = partIndex.find(k.key());
    if (found == partIndex.end()) throw ParseError{where + " keys an unknown part \"" + k.key() + "\""};
    if (!k.value().is_array()) throw ParseError{where + ": keys of \"" + k.key() + "\" are not a list"};
    auto& keys = clip.keys[found->second];
    for (const Json& kj : k.value()) {
      const std::string kw = where + ", part \"" + k.key() + "\"";
      if (!kj.is_object() || !kj.contains("t")) throw ParseError{kw + ": a key without \"t\""};
      SkeletonData::Key key;
      key.t = Number(kj, "t", 0, kw);
      if (key.t < 0 || key.t > clip.duration + 1e-4f) throw ParseError{kw + ": a key outside the clip"};
      key.offset = Pair(kj, "offset", key.offset, kw);
      key.scale = Pair(kj, "scale", key.scale, kw);
      key.rotation = Number(kj, "rotation", key.rotation, kw);
      key.alpha = Number(kj, "alpha", key.alpha, kw);
      keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  }
}

// Names come from templates; they still may not reach outside the anim folder.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/') return false;
  std::stringstream parts(name);
  std::string seg;
  while (std::getline(parts, seg, '/')) {
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char ch : seg) {
      const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                      ch == '_' || ch == '-' || ch == '.';
      if (!ok) return false;
    }
  }
  return true;
}

std::shared_ptr<const SkeletonData> Empty() {
  static const auto empty = std::make_shared<const SkeletonData>();
  return empty;
}

std::mutex g_cacheMutex;
std::map<std::string, std::shared_ptr<const SkeletonData>>& Cache() {
  static std::map<std::string, std::shared_ptr<const SkeletonData>> cache;
  return cache;
}

std::shared_ptr<const SkeletonData> ReadFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) {
    LogWarning("SkeletonAnimation: no animation data at ", path.string());
    return Empty();
  }
  if (bytes > kMaxFileBytes) {
    LogWarning("SkeletonAnimation: ", path.string(), " is too big (", bytes, " bytes); not loaded");
    return Empty();
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    LogWarning("SkeletonAnimation: ", path.string(), " cannot be read; not loaded");
    return Empty();
  }
  try {
    auto data = std::make_shared<SkeletonData>();
    data->file = path.string();
    ReadOutline(std::move(text), *data);
    return data;
  } catch (const ParseError& e) {
    LogWarning("SkeletonAnimation: ", path.string(), ": ", e.what, "; not loaded");
    return Empty();
  }
}

// The files this thread found last: a piece that changes its figure in play (an animal given its
// colour) finds it again without building a path or taking the lock. Emptied when the shared cache
// is cleared.
std::atomic<std::uint64_t> g_cacheGeneration{0};
struct RecentData {
  std::string dir, name;
  std::shared_ptr<const SkeletonData> data;
};
constexpr std::size_t kRecentMax = 256;  // more than the anim folder holds
thread_local std::vector<RecentData> t_recent;
thread_local std::uint64_t t_recentGeneration = 0;

std::vector<RecentData>& Recent() {
  const std::uint64_t now = g_cacheGeneration.load(std::memory_order_acquire);
  if (t_recentGeneration != now) {
    t_recent.clear();
    t_recentGeneration = now;
  }
  return t_recent;
}

std::shared_ptr<const SkeletonData> LoadShared(const std::filesystem::path& assetsDir, const std::string& name);

std::shared_ptr<const SkeletonData> Load(const std::filesystem::path& assetsDir, const std::string& name) {
  std::vector<RecentData>& recent = Recent();
  for (const RecentData& r : recent)
    if (r.name == name && r.dir == assetsDir.native()) return r.data;
  auto data = LoadShared(assetsDir, name);
  if (recent.size() >= kRecentMax) recent.clear();
  recent.push_back(RecentData{assetsDir.native(), name, data});
  return data;
}

std::shared_ptr<const SkeletonData> LoadShared(const std::filesystem::path& assetsDir, const std::string& name) {
  if (!ValidName(name)) {
    LogWarning("SkeletonAnimation: bad animation data name \"", name, "\"");
    return Empty();
  }
  const std::filesystem::path path = assetsDir / "anim" / (name + ".json");
  const std::string key = path.lexically_normal().string();
  std::lock_guard lock(g_cacheMutex);
  auto& cache = Cache();
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  auto data = ReadFile(path);
  cache[key] = data;  // failures too: one log line per file, not one per spawn
  return data;
}

SkeletonData::Key Sample(const std::vector<SkeletonData::Key>& keys, float t) {
  if (t <= keys.front().t) return keys.front();
  if (t >= keys.back().t) return keys.back();
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const auto& k) { return v < k.t; });
  const auto& b = *hi;
  const auto& a = *(hi - 1);
  const float span = b.t - a.t;
  const float u = span > 0 ? (t - a.t) / span : 1;
  SkeletonData::Key k;
  k.t = t;
  k.offset = a.offset + (b.offset - a.offset) * u;
  k.scale = a.scale + (b.scale - a.scale) * u;
  k.rotation = Lerp(a.rotation, b.rotation, u);
  k.alpha = Lerp(a.alpha, b.alpha, u);
  return k;
}

}  // namespace

bool SkeletonData::KeysReady() const {
  std::call_once(keysOnce_, [this] { ReadKeys(); });
  return keysOk_;
}

void SkeletonData::ReadKeys() const {
  // Once, under the once flag: worlds on other threads wait for it and then only read.
  std::map<std::string, std::size_t, std::less<>> partIndex;
  for (std::size_t i = 0; i < parts.size(); ++i) partIndex[parts[i].name] = i;
  try {
    for (const auto& [name, clip] : clips) ReadClipKeys(clip, text, "clip \"" + name + "\"", partIndex);
    keysOk_ = true;
  } catch (const ParseError& e) {
    LogWarning("SkeletonAnimation: ", file, ": ", e.what, "; the figure is not drawn");
    for (const auto& [name, clip] : clips) clip.keys.clear();
  }
  std::string().swap(text);
}

void ClearSkeletonDataCache() {
  std::lock_guard lock(g_cacheMutex);
  Cache().clear();
  g_cacheGeneration.fetch_add(1, std::memory_order_release);
}

void SkeletonAnimation::Configure(const nlohmann::json& f) {
  ReadField(f, "dataName", dataName);
  std::string skinName = skin;
  ReadField(f, "skin", skinName);
  ReadField(f, "sortingLayer", sortingLayerName);
  ReadField(f, "sortingOrder", sortingOrder);
  ReadField(f, "scale", scale);
  ReadField(f, "color", color);
  ReadField(f, "timeScale", timeScale);
  ReadField(f, "enabled", enabled);
  if (dataName != loadedName_) SetSkeletonData(dataName);
  SetSkin(skinName);
  std::string clip;
  ReadField(f, "animation", clip);
  if (!clip.empty()) {
    bool loop = true;
    if (data_) {
      auto found = data_->clips.find(clip);
      if (found != data_->clips.end()) loop = found->second.loop;
    }
    ReadField(f, "loop", loop);
    SetAnimation(0, clip, loop);
  }
}

void SkeletonAnimation::LoadData() {
  loadedName_ = dataName;
  if (dataName.empty()) {
    data_ = Empty();
    return;
  }
  World* w = gameObject ? &gameObject->world() : World::current();
  if (!w) {
    LogWarning("SkeletonAnimation: no world to load \"", dataName, "\" from");
    data_ = Empty();
    return;
  }
  data_ = Load(w->assetsDir(), dataName);
}

void SkeletonAnimation::EnsureData() {
  if (!data_ || dataName != loadedName_) LoadData();
}

void SkeletonAnimation::SetSkeletonData(const std::string& name) {
  dataName = name;
  LoadData();
  ClearTracks();
}

bool SkeletonAnimation::HasAnimation(const std::string& clip) const {
  return data_ && data_->clips.count(clip) != 0;
}

float SkeletonAnimation::ClipDuration(const std::string& clip) const {
  if (!data_) return 0;
  auto found = data_->clips.find(clip);
  return found == data_->clips.end() ? 0 : found->second.duration;
}

void SkeletonAnimation::SetSkin(const std::string& name) {
  EnsureData();
  if (name == skin) return;
  if (!data_->parts.empty() && !data_->skins.count(name)) {
    LogWarning("SkeletonAnimation ", dataName, ": no skin \"", name, "\"");
    return;
  }
  skin = name;
}

// The pose is worked out from the tracks every time it is asked for: with no clip playing it
// already is the setup pose.
void SkeletonAnimation::SetToSetupPose() {}

SkeletonAnimation::Track* SkeletonAnimation::TrackAt(int track, const char* what) {
  if (track < 0 || track >= kMaxTracks) {
    LogWarning("SkeletonAnimation.", what, ": no track ", track);
    return nullptr;
  }
  if (tracks_.size() <= static_cast<std::size_t>(track)) tracks_.resize(static_cast<std::size_t>(track) + 1);
  return &tracks_[static_cast<std::size_t>(track)];
}

TrackEntry* SkeletonAnimation::MakeEntry(int track, std::string_view clip, bool loop) {
  EnsureData();
  auto e = std::make_unique<TrackEntry>();
  e->trackIndex = track;
  e->animationName = clip;
  e->loop = loop;
  auto found = data_->clips.find(clip);
  if (found == data_->clips.end()) {
    LogWarning("SkeletonAnimation ", dataName.empty() ? "(no data)" : dataName, ": no clip \"", clip, "\"");
    e->unknown = true;
  } else {
    e->duration = found->second.duration;
  }
  return e.release();
}

TrackEntry* SkeletonAnimation::SetAnimation(int track, std::string_view clip, bool loop) {
  Track* t = TrackAt(track, "SetAnimation");
  if (!t) return nullptr;
  std::unique_ptr<TrackEntry> e(MakeEntry(track, clip, loop));
  t = &tracks_[static_cast<std::size_t>(track)];
  t->queue.clear();
  t->ending = false;
  t->current = std::move(e);
  ++changes_;
  return t->current.get();
}

TrackEntry* SkeletonAnimation::AddAnimation(int track, std::string_view clip, bool loop, float delay) {
  Track* t = TrackAt(track, "AddAnimation");
  if (!t) return nullptr;
  std::unique_ptr<TrackEntry> e(MakeEntry(track, clip, loop));
  e->delay = std::max(0.f, delay);
  t = &tracks_[static_cast<std::size_t>(track)];
  ++changes_;
  if (!t->current && t->queue.empty() && e->delay <= 0) {
    t->current = std::move(e);
    t->ending = false;
    return t->current.get();
  }
  t->queue.push_back(std::move(e));
  return t->queue.back().get();
}

void SkeletonAnimation::ClearTrack(int track) {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
  auto& t = tracks_[static_cast<std::size_t>(track)];
  t.current.reset();
  t.queue.clear();
  t.ending = false;
  ++changes_;
}

void SkeletonAnimation::ClearTracks() {
  tracks_.clear();
  ++changes_;
}

TrackEntry* SkeletonAnimation::GetCurrent(int track) {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<std::size_t>(track)].current.get();
}

bool SkeletonAnimation::Fire(std::size_t index, TrackEntry entry) {
  // Handlers get a copy: they may replace the entry (SetAnimation) while the event runs.
  const std::uint64_t before = changes_;
  onComplete.Invoke(entry);
  return changes_ == before && index < tracks_.size();
}

bool SkeletonAnimation::IsAnimating() const {
  if (!enabled || timeScale <= 0) return false;
  for (const Track& t : tracks_)
    if (t.current || !t.queue.empty()) return true;
  return false;
}

void SkeletonAnimation::Step(float dt) {
  if (!enabled) return;
  EnsureData();
  dt = std::max(0.f, dt) * std::max(0.f, timeScale);
  for (std::size_t i = 0; i < tracks_.size(); ++i) StepTrack(i, dt);
}

void SkeletonAnimation::StepTrack(std::size_t index, float dt) {
  float left = dt;
  // Bounded: a frame never runs more than this many plays of one track.
  for (int guard = 0; guard < 64 && index < tracks_.size(); ++guard) {
    Track& t = tracks_[index];
    if (!t.current || t.ending) {
      if (t.queue.empty()) {
        if (t.ending) t.current.reset();
        t.ending = false;
        return;
      }
      TrackEntry& next = *t.queue.front();
      if (next.delay > left) {
        next.delay -= left;
        return;
      }
      left -= next.delay;
      next.delay = 0;
      t.current = std::move(t.queue.front());
      t.queue.erase(t.queue.begin());
      t.ending = false;
      continue;
    }
    TrackEntry& e = *t.current;
    if (e.unknown) {
      // Completes once, on the first frame after it was asked for.
      TrackEntry copy = e;
      if (t.queue.empty()) t.current.reset();
      else t.ending = true;
      if (!Fire(index, std::move(copy))) return;
      continue;
    }
    const float scale = std::max(0.f, e.timeScale);
    e.time += left * scale;
    left = 0;
    if (e.duration > 0 && e.time < e.duration) return;
    const float over = e.duration > 0 ? e.time - e.duration : 0;
    TrackEntry finished = e;
    finished.time = e.duration;
    if (e.loop && t.queue.empty()) {
      e.time = over;
      if (!Fire(index, std::move(finished))) return;
      if (e.duration <= 0) return;  // an empty looping clip completes once a frame
      continue;
    }
    e.time = e.duration;
    if (t.queue.empty()) t.current.reset();
    else t.ending = true;
    if (!Fire(index, std::move(finished))) return;
    left = scale > 0 ? over / scale : 0;  // the rest of the frame goes to what follows
  }
}

void SkeletonAnimation::Pose(std::vector<PartPose>& out) const { out.resize(PoseInto(out)); }

std::size_t SkeletonAnimation::PoseInto(std::vector<PartPose>& out) const {
  if (!data_ || !data_->KeysReady()) return 0;
  const auto& parts = data_->parts;
  // Scratch kept between calls (per thread: worlds may run side by side), so posing allocates
  // nothing once warm.
  thread_local std::vector<SkeletonData::Key> keys;
  keys.assign(parts.size(), SkeletonData::Key{});
  for (const Track& t : tracks_) {
    if (!t.current || t.current->unknown) continue;
    auto clip = data_->clips.find(t.current->animationName.view());
    if (clip == data_->clips.end()) continue;
    const float time = std::clamp(t.current->time, 0.f, clip->second.duration);
    for (std::size_t p = 0; p < parts.size(); ++p)
      if (!clip->second.keys[p].empty()) keys[p] = Sample(clip->second.keys[p], time);
  }
  const std::size_t n = parts.size();
  if (out.size() < n) out.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    const auto& part = parts[p];
    const auto& k = keys[p];
    PartPose& pose = out[p];
    auto sprite = part.sprites.find(skin);
    if (sprite == part.sprites.end()) sprite = part.sprites.find("default");
    if (sprite == part.sprites.end()) pose.sprite.clear();
    else pose.sprite.assign(sprite->second);
    // In skeleton units and the part's own tint: the drawer applies `scale` and `color`.
    const Vec2 offset = part.offset + k.offset;
    pose.offset = Vec3{offset.x, offset.y, 0};
    pose.size = part.size;
    pose.rotation = k.rotation;
    pose.scale = k.scale;
    pose.color = Color{1, 1, 1, std::clamp(k.alpha, 0.f, 1.f)};
    pose.order = part.order;
  }
  // Stable by order; an insertion sort moves the poses in place (a handful of parts).
  for (std::size_t i = 1; i < n; ++i)
    for (std::size_t j = i; j > 0 && out[j].order < out[j - 1].order; --j) std::swap(out[j], out[j - 1]);
  return n;
}

}  // namespace eng
