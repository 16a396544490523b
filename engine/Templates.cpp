#include "engine/Templates.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Skeleton.h"
#include "engine/World.h"

namespace eng {

// --- Component registry ---

namespace {

using FactoryMap = std::map<std::string, ComponentFactory, std::less<>>;

struct Registry {
  std::mutex mutex;
  FactoryMap factories;
  std::atomic<std::uint64_t> version{1};  // moves on with every registration
};

Registry& TheRegistry() {
  static Registry* r = [] {
    auto* reg = new Registry;  // lives to the end of the process: worlds on other threads use it
    auto add = [reg]<class T>(const char* name, T*) {
      reg->factories[name] = [] { return std::unique_ptr<Component>(new T()); };
    };
    add("SpriteRenderer", static_cast<SpriteRenderer*>(nullptr));
    add("TextRenderer", static_cast<TextRenderer*>(nullptr));
    add("Image", static_cast<Image*>(nullptr));
    add("Canvas", static_cast<Canvas*>(nullptr));
    add("Button", static_cast<Button*>(nullptr));
    add("BoxCollider", static_cast<BoxCollider*>(nullptr));
    add("LineRenderer", static_cast<LineRenderer*>(nullptr));
    add("ParticleBurst", static_cast<ParticleBurst*>(nullptr));
    add("SkeletonAnimation", static_cast<SkeletonAnimation*>(nullptr));
    return reg;
  }();
  return *r;
}

// The registry as this thread last saw it: registrations come at start-up, lookups with every copy
// built, so a lookup reads the thread's own map and takes the lock only when something was added.
const FactoryMap& Factories() {
  struct Seen {
    std::uint64_t version = 0;
    FactoryMap factories;
  };
  thread_local Seen seen;
  Registry& r = TheRegistry();
  if (seen.version != r.version.load(std::memory_order_acquire)) {
    std::lock_guard lock(r.mutex);
    seen.factories = r.factories;
    seen.version = r.version.load(std::memory_order_relaxed);
  }
  return seen.factories;
}

std::uint64_t RegistryVersion() { return TheRegistry().version.load(std::memory_order_acquire); }

// --- Template checks ---

bool IsVec(const nlohmann::json& j) {
  return j.is_array() && (j.size() == 2 || j.size() == 3) &&
         std::all_of(j.begin(), j.end(), [](const nlohmann::json& e) { return e.is_number(); });
}

bool CheckNode(const nlohmann::json& n, int depth, std::string& err) {
  if (depth > 32) return err = "nested too deep", false;
  if (!n.is_object()) return err = "an object is not a JSON object", false;
  if (n.contains("name") && !n["name"].is_string()) return err = "'name' is not a text", false;
  if (n.contains("active") && !n["active"].is_boolean()) return err = "'active' is not true/false", false;
  if (n.contains("position") && !IsVec(n["position"])) return err = "'position' is not [x, y(, z)]", false;
  if (n.contains("scale") && !IsVec(n["scale"]) && !n["scale"].is_number())
    return err = "'scale' is not a number or [x, y(, z)]", false;
  if (n.contains("rotation") && !n["rotation"].is_number()) return err = "'rotation' is not a number", false;
  if (n.contains("layer")) {
    const auto& l = n["layer"];
    if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31)
      return err = "'layer' is not a whole number 0..31", false;
  }
  if (n.contains("components")) {
    const auto& cs = n["components"];
    if (!cs.is_array()) return err = "'components' is not a list", false;
    for (const auto& c : cs)
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return err = "a component has no 'type'", false;
  }
  if (n.contains("children")) {
    const auto& ch = n["children"];
    if (!ch.is_array()) return err = "'children' is not a list", false;
    for (const auto& c : ch)
      if (!CheckNode(c, depth + 1, err)) return false;
  }
  return true;
}

Vec3 ReadVec(const nlohmann::json& n, const char* key, Vec3 fallback) {
  auto it = n.find(key);
  if (it == n.end()) return fallback;
  if (it->is_number()) {
    const float s = it->get<float>();
    return {s, s, s};
  }
  const auto& a = *it;
  return {a[0].get<float>(), a[1].get<float>(), a.size() == 3 ? a[2].get<float>() : fallback.z};
}

void ApplyTransform(const nlohmann::json& n, GameObject* go) {
  go->localPosition = ReadVec(n, "position", {0, 0, 0});
  go->localScale = ReadVec(n, "scale", {1, 1, 1});
  go->localRotation = n.value("rotation", 0.0f);
  go->layer = n.value("layer", 0);
}

// Built-in components come back to their defaults before the template's fields are applied again,
// so a fade or a colour change of the last use does not stay on the copy.
void ResetSorting(SortingInfo& s) { s = SortingInfo{}; }

bool ResetBuiltIn(Component* c) {
  if (auto* s = dynamic_cast<SpriteRenderer*>(c)) {
    const SpriteRenderer d;
    s->sprite = d.sprite, s->color = d.color, s->size = d.size, s->flipX = d.flipX, s->flipY = d.flipY;
    s->enabled = d.enabled;
    ResetSorting(*s);
  } else if (auto* t = dynamic_cast<TextRenderer*>(c)) {
    const TextRenderer d;
    t->text = d.text, t->fontSize = d.fontSize, t->color = d.color, t->outlineColor = d.outlineColor;
    t->align = d.align, t->bold = d.bold, t->enabled = d.enabled;
    ResetSorting(*t);
  } else if (auto* i = dynamic_cast<Image*>(c)) {
    const Image d;
    i->sprite = d.sprite, i->color = d.color, i->size = d.size, i->fillMethod = d.fillMethod;
    i->fillAmount = d.fillAmount, i->raycastTarget = d.raycastTarget, i->enabled = d.enabled;
    i->cornerRadius = d.cornerRadius;
  } else if (auto* cv = dynamic_cast<Canvas*>(c)) {
    cv->sortingOrder = 0;
  } else if (auto* b = dynamic_cast<Button*>(c)) {
    b->interactable = true, b->size = {0, 0};  // its listeners stay: they belong to the behaviours
  } else if (auto* bc = dynamic_cast<BoxCollider*>(c)) {
    const BoxCollider d;
    bc->size = d.size, bc->offset = d.offset, bc->enabled = d.enabled;
  } else if (auto* l = dynamic_cast<LineRenderer*>(c)) {
    const LineRenderer d;
    l->points.clear(), l->width = d.width, l->color = d.color, l->loop = d.loop, l->enabled = d.enabled;
    ResetSorting(*l);
  } else if (auto* p = dynamic_cast<ParticleBurst*>(c)) {
    const ParticleBurst d;
    p->sprite = d.sprite, p->color = d.color, p->count = d.count, p->speedMin = d.speedMin;
    p->speedMax = d.speedMax, p->lifetime = d.lifetime, p->size = d.size, p->gravity = d.gravity;
    p->playOnSpawn = d.playOnSpawn;
    p->particles.clear();
    ResetSorting(*p);
  } else if (auto* sk = dynamic_cast<SkeletonAnimation*>(c)) {
    sk->color = Color::White(), sk->timeScale = 1, sk->scale = 1, sk->enabled = true;
    ResetSorting(*sk);
  } else {
    return false;
  }
  return true;
}

void RestoreNode(const nlohmann::json& n, GameObject* go, bool isRoot) {
  ApplyTransform(n, go);
  if (!isRoot) go->SetActive(n.value("active", true));
  if (auto it = n.find("components"); it != n.end()) {
    const auto& comps = go->components();
    for (std::size_t i = 0; i < it->size() && i < comps.size(); ++i) {
      const auto& f = (*it)[i];
      Component* c = comps[i].get();
      if (!ResetBuiltIn(c) && c->IsBehaviour()) static_cast<Behaviour*>(c)->enabled = f.value("enabled", true);
      c->Configure(f);
    }
  }
  if (auto it = n.find("children"); it != n.end()) {
    const auto& kids = go->children();
    // Which children are matched already: bits for the usual few, a list past 64. (A reuse of a
    // copy runs this for every object of it, so it does not allocate in the common case.)
    std::uint64_t usedBits = 0;
    std::vector<bool> usedMore;
    if (kids.size() > 64) usedMore.assign(kids.size(), false);
    auto used = [&](std::size_t k) { return kids.size() > 64 ? static_cast<bool>(usedMore[k]) : ((usedBits >> k) & 1u) != 0; };
    auto use = [&](std::size_t k) {
      if (kids.size() > 64) usedMore[k] = true;
      else usedBits |= std::uint64_t{1} << k;
    };
    static const std::string kDefaultName = "GameObject";
    for (std::size_t j = 0; j < it->size(); ++j) {
      const auto& cn = (*it)[j];
      const auto nameIt = cn.find("name");
      const std::string& name =
          nameIt != cn.end() && nameIt->is_string() ? nameIt->get_ref<const std::string&>() : kDefaultName;
      // The authored child is usually at the same index; runtime changes may have moved it.
      GameObject* match = nullptr;
      if (j < kids.size() && !used(j) && kids[j]->name == name) {
        match = kids[j];
        use(j);
      } else {
        for (std::size_t k = 0; k < kids.size(); ++k)
          if (!used(k) && kids[k]->name == name) {
            match = kids[k];
            use(k);
            break;
          }
      }
      if (match) RestoreNode(cn, match, false);
    }
  }
}

}  // namespace


void RegisterComponentType(const std::string& type, ComponentFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.factories[type] = std::move(factory);
  r.version.fetch_add(1, std::memory_order_release);
}

bool IsComponentTypeRegistered(const std::string& type) { return Factories().count(type) != 0; }

// --- Templates ---

namespace {
// What a file was when it was read: a later world compares it with the file as it is now.
std::string FileStamp(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const auto time = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  return std::to_string(size) + "|" + std::to_string(time);
}
}  // namespace

// A template file of a folder, parsed on first use: a program builds only the templates it uses,
// so most of the folder is never read.
struct Templates::FolderEntry {
  std::string file;
  std::string name;
  mutable std::once_flag once;
  mutable std::optional<nlohmann::json> data;  // nullopt: not a usable template (logged once)
  mutable std::string stamp;                   // the file as it was read
  mutable std::atomic<bool> read{false};

  const nlohmann::json* Data() const {
    std::call_once(once, [this] {
      stamp = FileStamp(file);
      // Parsed from memory: the stream reader of the JSON library takes a call per character.
      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
      std::string err;
      if (j.is_discarded()) LogWarning("Templates: ", file, " is not valid JSON; skipped");
      else if (!CheckNode(j, 0, err)) LogWarning("Template '", name, "' (", file, ") rejected: ", err);
      else data = std::move(j);
      read.store(true, std::memory_order_release);
    });
    return data ? &*data : nullptr;
  }
  // Read, and the file changed since.
  bool Stale() const { return read.load(std::memory_order_acquire) && FileStamp(file) != stamp; }
};

namespace {

struct FolderCache {
  std::mutex mutex;
  // Folder -> (the files it held, its templates by name).
  std::map<std::string, std::pair<std::string, std::shared_ptr<const Templates::Folder>>> folders;
};

FolderCache& TheFolderCache() {
  static auto* c = new FolderCache;
  return *c;
}

}  // namespace

namespace {

// The folder's *.json files and those of its subfolders (not through links to folders), in path
// order (component by component): the first of two same names wins. Read with the plain
// directory calls, one entry after another, without a path object made for each.
void CollectJsonFiles(const std::string& dir, const std::string& key, std::vector<std::pair<std::string, std::string>>& out,
                      int depth) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + std::string(name);
    bool isDir = e->d_type == DT_DIR, isFile = e->d_type == DT_REG;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) {
        isFile = S_ISREG(st.st_mode);
        isDir = e->d_type == DT_UNKNOWN && S_ISDIR(st.st_mode);  // a link to a folder is not followed
      }
    }
    // '\1' stands for the separator: it sorts before any character of a name, as a path compares.
    if (isDir && depth < 32) CollectJsonFiles(path, key + std::string(name) + '\1', out, depth + 1);
    else if (isFile && name.size() > 5 && name.substr(name.size() - 5) == ".json")
      out.emplace_back(key + std::string(name), path);
  }
  ::closedir(d);
}

struct JsonFile {
  std::string path;
  std::string stem;  // the template's name
};

std::vector<JsonFile> JsonFilesUnder(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> found;
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  CollectJsonFiles(root, "", found, 0);
  std::sort(found.begin(), found.end());
  std::vector<JsonFile> files;
  files.reserve(found.size());
  for (auto& [key, path] : found) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string stem = path.substr(start, path.size() - start - 5);  // without ".json"
    files.push_back({std::move(path), std::move(stem)});
  }
  return files;
}

}  // namespace

int Templates::LoadFolder(const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    LogWarning("Templates: no folder ", folder);
    return 0;
  }
  const std::vector<JsonFile> files = JsonFilesUnder(folder);
  // Every world of the process loads the same folder: index it once, again only when it changed:
  // other files, or a file read since then that is not what was read. (A file not read yet is
  // read as it is when first used, so the first world of a process asks nothing of the files.)
  std::string signature;
  for (const JsonFile& file : files) signature += file.path + "\n";
  std::shared_ptr<const Folder> indexed;
  {
    FolderCache& cache = TheFolderCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.folders.find(folder);
    if (it != cache.folders.end() && it->second.first == signature) indexed = it->second.second;
  }
  if (indexed && std::any_of(indexed->begin(), indexed->end(), [](const auto& e) { return e.second->Stale(); }))
    indexed.reset();
  if (!indexed) {
    auto map = std::make_shared<Folder>();
    for (const JsonFile& file : files) {
      const std::string& name = file.stem;
      if (map->count(name)) {
        LogWarning("Templates: ", file.path, " has the name of another template; skipped");
        continue;
      }
      auto entry = std::make_unique<FolderEntry>();
      entry->file = file.path;
      entry->name = name;
      (*map)[name] = std::move(entry);
    }
    indexed = map;
    FolderCache& cache = TheFolderCache();
    std::lock_guard lock(cache.mutex);
    cache.folders[folder] = {signature, indexed};
  }
  int found = 0;
  for (const auto& [name, entry] : *indexed) {
    bool taken = data_.count(name) != 0;
    for (const auto& other : shared_) taken = taken || other->count(name) != 0;
    if (taken) LogWarning("Templates: '", name, "' of ", folder, " is already loaded; skipped");
    else ++found;
  }
  shared_.push_back(indexed);
  return found;
}

bool Templates::Add(const std::string& name, nlohmann::json data) {
  std::string err;
  if (name.empty() || !CheckNode(data, 0, err)) {
    LogWarning("Template '", name, "' rejected: ", name.empty() ? std::string("no name") : err);
    return false;
  }
  data_[name] = std::move(data);
  plans_.erase(name);  // the new data may sit where the old did
  return true;
}

Templates::Templates(World* world) : world_(world) {}
Templates::~Templates() = default;

const nlohmann::json* Templates::Get(const std::string& name) const {
  if (auto it = data_.find(name); it != data_.end()) return &it->second;
  // The first folder with the name decides, even when its file turns out unusable.
  for (const auto& folder : shared_)
    if (auto it = folder->find(name); it != folder->end()) return it->second->Data();
  return nullptr;
}

bool Templates::Knows(const std::string& name) const {
  if (data_.count(name)) return true;
  for (const auto& folder : shared_)
    if (folder->count(name)) return true;
  return false;
}

// --- Plans ---

// A built-in component configured once from its authored fields: each copy takes the values from
// it instead of reading the fields again (most of a template's objects are sprites and texts).
// Only for the exact built-in types, whose Configure only assigns fields.
struct Prototype {
  virtual ~Prototype() = default;
  // Gives `c` the prototype's configured fields; false when `c` is not of its type.
  virtual bool ApplyTo(Component* c) const = 0;
};

namespace {

template <class T>
struct PrototypeOf final : Prototype {
  T configured;
  bool ApplyTo(Component* c) const override {
    if (typeid(*c) != typeid(T)) return false;
    Copy(configured, *static_cast<T*>(c));
    return true;
  }
  // The fields each Configure reads, and nothing else: the rest keeps the new copy's defaults.
  static void Copy(const SpriteRenderer& from, SpriteRenderer& to) {
    to.sprite = from.sprite, to.color = from.color, to.size = from.size, to.flipX = from.flipX;
    to.flipY = from.flipY, to.enabled = from.enabled;
    static_cast<SortingInfo&>(to) = from;
  }
  static void Copy(const TextRenderer& from, TextRenderer& to) {
    to.text = from.text, to.fontSize = from.fontSize, to.color = from.color, to.outlineColor = from.outlineColor;
    to.align = from.align, to.bold = from.bold, to.enabled = from.enabled, to.maxWidth = from.maxWidth;
    static_cast<SortingInfo&>(to) = from;
  }
  static void Copy(const BoxCollider& from, BoxCollider& to) {
    to.size = from.size, to.offset = from.offset, to.enabled = from.enabled;
  }
};

template <class T>
std::unique_ptr<Prototype> MakePrototype(const nlohmann::json& fields) {
  auto p = std::make_unique<PrototypeOf<T>>();
  p->configured.Configure(fields);
  return p;
}

// A prototype for the types of the built-in names; a copy made by a factory registered over one
// of them under another type is configured from its fields as usual (ApplyTo checks the type).
std::unique_ptr<Prototype> PrototypeFor(std::string_view type, const nlohmann::json& fields) {
  if (type == "SpriteRenderer") return MakePrototype<SpriteRenderer>(fields);
  if (type == "TextRenderer") return MakePrototype<TextRenderer>(fields);
  if (type == "BoxCollider") return MakePrototype<BoxCollider>(fields);
  return nullptr;
}

}  // namespace

struct Templates::Node {
  struct Part {
    ComponentFactory factory;
    const nlohmann::json* fields = nullptr;  // in the template's data, which outlives the plan
    bool enabled = true;                     // a behaviour's authored "enabled"
    std::unique_ptr<Prototype> prototype;
  };
  std::string name = "GameObject";
  bool active = true;
  Vec3 position{0, 0, 0}, scale{1, 1, 1};
  float rotation = 0;
  int layer = 0;
  std::vector<Part> parts;
  std::vector<Node> children;
};

bool Templates::Compile(const nlohmann::json& json, const std::string& name, Node& out) const {
  const FactoryMap& factories = Factories();
  out.name = json.value("name", "GameObject");
  out.active = json.value("active", true);
  out.position = ReadVec(json, "position", {0, 0, 0});
  out.scale = ReadVec(json, "scale", {1, 1, 1});
  out.rotation = json.value("rotation", 0.0f);
  out.layer = json.value("layer", 0);
  if (auto it = json.find("components"); it != json.end())
    for (const auto& c : *it) {
      const std::string& type = c["type"].get_ref<const std::string&>();
      auto f = factories.find(type);
      if (f == factories.end() || !f->second) {
        LogWarning("Template '", name, "': unknown component type '", type, "'; nothing created");
        return false;
      }
      Node::Part part;
      part.factory = f->second;
      part.fields = &c;
      part.enabled = c.value("enabled", true);
      part.prototype = PrototypeFor(type, c);
      out.parts.push_back(std::move(part));
    }
  if (auto it = json.find("children"); it != json.end()) {
    out.children.reserve(it->size());
    for (const auto& c : *it)
      if (!Compile(c, name, out.children.emplace_back())) return false;
  }
  return true;
}

const Templates::Plan& Templates::PlanFor(const std::string& name, const nlohmann::json& data) {
  const std::uint64_t version = RegistryVersion();
  Plan& plan = plans_[name];
  if (plan.data != &data || plan.version != version) {
    plan.data = &data;
    plan.version = version;
    auto root = std::make_shared<Node>();
    plan.ok = Compile(data, name, *root);
    plan.root = std::move(root);
  } else if (!plan.ok) {
    Node unused;
    Compile(data, name, unused);  // says again which type is missing
  }
  return plan;
}

GameObject* Templates::Build(const Node& node, GameObject* parent, std::vector<Component*>& created) {
  GameObject* go = world_->Create(node.name, parent);
  go->localPosition = node.position;
  go->localScale = node.scale;
  go->localRotation = node.rotation;
  go->layer = node.layer;
  if (!node.active) go->SetActive(false);
  for (const Node::Part& part : node.parts) {
    std::unique_ptr<Component> c = part.factory();
    if (!c) continue;
    Component* raw = go->AddComponent(std::move(c));
    if (raw->IsBehaviour()) static_cast<Behaviour*>(raw)->enabled = part.enabled;
    if (!part.prototype || !part.prototype->ApplyTo(raw)) raw->Configure(*part.fields);
    created.push_back(raw);
  }
  for (const Node& child : node.children) Build(child, go, created);
  return go;
}

GameObject* Templates::Instantiate(const std::string& name, GameObject* parent) {
  return InstantiatePlaced(name, parent, nullptr);
}

GameObject* Templates::Instantiate(const std::string& name, GameObject* parent, Vec3 position, float rotation) {
  const Pose pose{position, rotation};
  return InstantiatePlaced(name, parent, &pose);
}

std::shared_ptr<const Templates::Node> Templates::RootFor(const std::string& name) {
  const nlohmann::json* data = Get(name);
  if (!data) {
    LogWarning("No template '", name, "'; nothing created");
    return nullptr;
  }
  const Plan& plan = PlanFor(name, *data);
  return plan.ok ? plan.root : nullptr;
}

GameObject* Templates::InstantiatePlaced(const std::string& name, GameObject* parent, const Pose* pose) {
  const std::shared_ptr<const Node> root = RootFor(name);
  if (!root) return nullptr;
  WorldScope scope(world_);
  // A placed copy needs a parent to place it against: the root when none is given.
  if (pose && !parent) parent = world_->root();
  const bool outer = !world_->instantiating;
  world_->instantiating = true;
  std::vector<Component*> created;
  GameObject* go = Build(*root, parent, created);
  go->templateName_ = name;
  if (pose) {
    go->SetPosition(pose->position);
    go->localRotation = pose->rotation - parent->rotation();
  }
  if (outer) {
    world_->instantiating = false;
    world_->FlushPendingAwake();
  }
  return go;
}

GameObject* Templates::InstantiateChild(const std::string& name, std::string_view child, GameObject* parent) {
  const std::shared_ptr<const Node> root = RootFor(name);
  if (!root) return nullptr;
  const auto it = std::find_if(root->children.begin(), root->children.end(),
                               [child](const Node& n) { return n.name == child; });
  if (it == root->children.end()) {
    LogWarning("Template '", name, "' has no child '", child, "'; nothing created");
    return nullptr;
  }
  WorldScope scope(world_);
  const bool outer = !world_->instantiating;
  world_->instantiating = true;
  std::vector<Component*> created;
  GameObject* go = Build(*it, parent, created);
  if (outer) {
    world_->instantiating = false;
    world_->FlushPendingAwake();
  }
  return go;
}

void Templates::Restore(const std::string& name, GameObject* go) const {
  const nlohmann::json* data = Get(name);
  if (!data || !go) return;
  RestoreNode(*data, go, true);
}

}  // namespace eng
