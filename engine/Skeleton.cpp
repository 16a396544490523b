#include "engine/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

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
    std::vector<std::vector<Key>> keys;  // per part, by time; empty: the part is not animated
  };
  std::vector<Part> parts;
  std::map<std::string, Clip> clips;
  std::set<std::string> skins{"default"};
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

SkeletonData Parse(const Json& root) {
  SkeletonData data;
  if (!root.is_object()) throw ParseError{"not an object"};
  if (!root.contains("parts") || !root["parts"].is_array()) throw ParseError{"no \"parts\" list"};
  std::map<std::string, std::size_t> partIndex;
  for (const Json& p : root["parts"]) {
    const std::string where = "part " + std::to_string(data.parts.size());
    if (!p.is_object()) throw ParseError{where + " is not an object"};
    SkeletonData::Part part;
    if (!p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty())
      throw ParseError{where + " has no name"};
    part.name = p["name"].get<std::string>();
    if (partIndex.count(part.name)) throw ParseError{"part \"" + part.name + "\" twice"};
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
    partIndex[part.name] = data.parts.size();
    data.parts.push_back(std::move(part));
  }
  if (root.contains("clips")) {
    const Json& clips = root["clips"];
    if (!clips.is_object()) throw ParseError{"\"clips\" is not an object"};
    for (auto it = clips.begin(); it != clips.end(); ++it) {
      const std::string where = "clip \"" + it.key() + "\"";
      const Json& c = it.value();
      if (!c.is_object()) throw ParseError{where + " is not an object"};
      SkeletonData::Clip clip;
      if (!c.contains("duration")) throw ParseError{where + " has no duration"};
      clip.duration = Number(c, "duration", 0, where);
      if (clip.duration < 0) throw ParseError{where + ": negative duration"};
      if (c.contains("loop")) {
        if (!c["loop"].is_boolean()) throw ParseError{where + ": \"loop\" is not true or false"};
        clip.loop = c["loop"].get<bool>();
      }
      clip.keys.resize(data.parts.size());
      if (c.contains("keys")) {
        if (!c["keys"].is_object()) throw ParseError{where + ": \"keys\" is not an object"};
        for (auto k = c["keys"].begin(); k != c["keys"].end(); ++k) {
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
      data.clips[it.key()] = std::move(clip);
    }
  }
  return data;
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
  Json root = Json::parse(in, nullptr, false);
  if (root.is_discarded()) {
    LogWarning("SkeletonAnimation: ", path.string(), " is not valid JSON; not loaded");
    return Empty();
  }
  try {
    return std::make_shared<const SkeletonData>(Parse(root));
  } catch (const ParseError& e) {
    LogWarning("SkeletonAnimation: ", path.string(), ": ", e.what, "; not loaded");
    return Empty();
  }
}

std::shared_ptr<const SkeletonData> Load(const std::filesystem::path& assetsDir, const std::string& name) {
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

void ClearSkeletonDataCache() {
  std::lock_guard lock(g_cacheMutex);
  Cache().clear();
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

TrackEntry* SkeletonAnimation::MakeEntry(int track, const std::string& clip, bool loop) {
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

TrackEntry* SkeletonAnimation::SetAnimation(int track, const std::string& clip, bool loop) {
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

TrackEntry* SkeletonAnimation::AddAnimation(int track, const std::string& clip, bool loop, float delay) {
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
  if (!data_) return 0;
  const auto& parts = data_->parts;
  // Scratch kept between calls (per thread: worlds may run side by side), so posing allocates
  // nothing once warm.
  thread_local std::vector<SkeletonData::Key> keys;
  keys.assign(parts.size(), SkeletonData::Key{});
  for (const Track& t : tracks_) {
    if (!t.current || t.current->unknown) continue;
    auto clip = data_->clips.find(t.current->animationName);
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
