#pragma once
// Binding of authored buttons to what they do: the scene data names the button objects, the
// controllers attach their operations when they are created.
#include <functional>
#include <string_view>

#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

// The Button at `path` below `root` calls `fn` when clicked; a missing button logs and binds
// nothing.
inline eng::Button* BindButton(eng::GameObject* root, std::string_view path, std::function<void()> fn) {
  eng::GameObject* go = root ? root->Find(path) : nullptr;
  eng::Button* b = go ? go->GetComponent<eng::Button>() : nullptr;
  if (!b) {
    eng::LogWarning("ui: no button ", path, " under ", root ? root->name : std::string("(none)"));
    return nullptr;
  }
  b->onClick.Add(std::move(fn));
  return b;
}

template <class T>
T* FindComponent(eng::GameObject* root, std::string_view path) {
  eng::GameObject* go = root ? root->Find(path) : nullptr;
  return go ? go->GetComponent<T>() : nullptr;
}

// Clicks a button as the player would (tests and the flow runner).
inline bool ClickButton(eng::GameObject* root, std::string_view path) {
  eng::GameObject* go = root ? root->Find(path) : nullptr;
  eng::Button* b = go ? go->GetComponent<eng::Button>() : nullptr;
  if (!b || !b->interactable || !go->activeInHierarchy()) return false;
  b->onClick.Invoke();
  return true;
}
