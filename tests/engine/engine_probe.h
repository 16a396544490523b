#pragma once
// A behaviour that writes its hooks into a shared log, for the engine's own tests.
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace eng::test {

class Probe : public Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  std::string tag;
  std::function<void()> onUpdate;
  std::function<void()> onAwake;

  void Note(const std::string& what) {
    if (log) log->push_back(tag + ":" + what);
  }
  void Awake() override {
    Note("Awake");
    if (onAwake) onAwake();
  }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnSpawned() override { Note("OnSpawned"); }
  void OnDespawned() override { Note("OnDespawned"); }
  void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Blur"); }
};

// Creates an object with a probe whose log and tag are set before its hooks run.
inline Probe* MakeProbe(World& world, const std::string& tag, std::vector<std::string>* log,
                        GameObject* parent = nullptr) {
  GameObject* go = world.Create(tag, parent);
  auto p = std::make_unique<Probe>();
  p->log = log;
  p->tag = tag;
  Probe* raw = p.get();
  go->AddComponent(std::move(p));
  return raw;
}

}  // namespace eng::test
