#pragma once
// Templates: authored data (assets/templates/<Name>.json) that objects are built from.
//
//   {"name": "BlockNormal", "active": true, "position": [0,0,0], "scale": [1,1,1], "rotation": 0,
//    "layer": 0,
//    "components": [{"type": "SpriteRenderer", "sprite": "block_blue", "sortingLayer": "Block"},
//                   {"type": "BlockNormal", "isSolid": false}],
//    "children": [{"name": "icon", "components": [...]}]}
//
// Component types are registered by name (RegisterComponent) by each library at start-up.
// A missing template logs and gives nullptr, and the caller creates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace eng {

class Component;
class GameObject;
class World;

using ComponentFactory = std::function<std::unique_ptr<Component>()>;
// Process-wide registry of component types (a registration is the same for every world).
void RegisterComponentType(const std::string& type, ComponentFactory factory);
template <class T>
void RegisterComponent(const std::string& type) {
  RegisterComponentType(type, [] { return std::unique_ptr<Component>(new T()); });
}
bool IsComponentTypeRegistered(const std::string& type);

class Templates {
 public:
  explicit Templates(World* world);
  ~Templates();
  // Finds every *.json of the folder (and its subfolders), a template each, named after its file;
  // returns how many names it found. A file is parsed when its template is first asked for: a bad
  // one is logged then and counts as missing.
  int LoadFolder(const std::string& folder);
  bool Add(const std::string& name, nlohmann::json data);  // validated; false and a log line if bad
  bool Has(const std::string& name) const { return Get(name) != nullptr; }
  // A template of this name is authored; unlike Has, its file is not read (it may still turn out
  // unusable when first used).
  bool Knows(const std::string& name) const;
  const nlohmann::json* Get(const std::string& name) const;
  // A new object built from the template (inactive objects stay inactive); nullptr if unknown.
  GameObject* Instantiate(const std::string& name, GameObject* parent);
  // The same, placed at a world position and rotation before Awake runs.
  GameObject* Instantiate(const std::string& name, GameObject* parent, Vec3 position, float rotation);
  // One authored child of the template's root (and its children), built under `parent` at its
  // authored local transform: a template holding optional parts builds only the ones used.
  // nullptr if the template or the child is unknown.
  GameObject* InstantiateChild(const std::string& name, std::string_view child, GameObject* parent);
  // Puts an object built from `name` back to the template's authored state: transform and active
  // flags of it and its authored children, fields of built-in components (reset, then configured
  // again), and Configure of every other authored component. Runtime-added children and
  // components are left as they are.
  void Restore(const std::string& name, GameObject* go) const;

  // A folder's templates by name, each parsed on first use (Templates.cpp).
  struct FolderEntry;
  using Folder = std::unordered_map<std::string, std::unique_ptr<FolderEntry>>;

 private:
  struct Pose {
    Vec3 position;
    float rotation;
  };
  // Both Instantiate: builds, places the copy at `pose` when one is given, then wakes it.
  GameObject* InstantiatePlaced(const std::string& name, GameObject* parent, const Pose* pose);
  // A template read once into plain structs: each object's name, flags and transform, and its
  // components' factories, resolved against the registry. Every copy is built from it without
  // looking anything up in the JSON by name. Made again when the registry or the template changes.
  struct Node;
  struct Plan {
    const nlohmann::json* data = nullptr;
    std::uint64_t version = 0;
    bool ok = false;  // every component type is registered
    std::shared_ptr<const Node> root;
  };
  const Plan& PlanFor(const std::string& name, const nlohmann::json& data);
  // The plan's root, held by the caller (a nested Instantiate may make the plan again); none,
  // with a warning, for an unknown template, or one with an unregistered component type.
  std::shared_ptr<const Node> RootFor(const std::string& name);
  GameObject* Build(const Node& node, GameObject* parent, std::vector<Component*>& created);
  bool Compile(const nlohmann::json& json, const std::string& name, Node& out) const;
  World* world_;
  std::unordered_map<std::string, Plan> plans_;
  std::unordered_map<std::string, nlohmann::json> data_;  // added by Add
  // Folders indexed once per process and shared by every world; each file is parsed once.
  std::vector<std::shared_ptr<const Folder>> shared_;
};

}  // namespace eng
