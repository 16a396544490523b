#pragma once
// Multicast action: subscribers add themselves and remove themselves with the token they got.
// Invoking is safe while handlers add or remove subscribers.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace eng {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Add(Handler h) {
    handlers_.push_back({++last_, std::move(h)});
    return last_;
  }
  void Remove(Token t) {
    for (auto& e : handlers_)
      if (e.token == t) e.token = 0;
    dirty_ = true;
    if (depth_ == 0) Compact();
  }
  void Clear() {
    for (auto& e : handlers_) e.token = 0;
    dirty_ = true;
    if (depth_ == 0) Compact();
  }
  bool Empty() const {
    for (auto& e : handlers_)
      if (e.token) return false;
    return true;
  }
  void Invoke(Args... args) {
    ++depth_;
    // Handlers added during the call are not called this time.
    const std::size_t n = handlers_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (handlers_[i].token == 0) continue;
      Handler h = handlers_[i].fn;  // copy: the vector may grow while it runs
      h(args...);
    }
    if (--depth_ == 0 && dirty_) Compact();
  }

 private:
  struct Entry {
    Token token;
    Handler fn;
  };
  void Compact() {
    std::erase_if(handlers_, [](const Entry& e) { return e.token == 0; });
    dirty_ = false;
  }
  std::vector<Entry> handlers_;
  Token last_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace eng
