#pragma once
// A strict JSON reader for the level files: one pass over the text into a flat list of values
// (a tape), kept by the thread and reused, so reading a file allocates only what the record keeps.
// It accepts and refuses exactly the texts the general JSON library does (a UTF-8 byte order mark
// skipped at the start, no comments, strict UTF-8, numbers that do not overflow a double, nothing
// after the value), so the level parser gives the same answers whichever reader it runs on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core_json {

enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

struct TapeNode {
  Kind kind = Kind::Null;
  bool inArena = false;  // a string with escapes: its decoded bytes are in the arena
  std::uint32_t end = 0;    // the index after this value and everything inside it
  std::uint32_t count = 0;  // entries of an array, members of an object
  std::uint32_t offset = 0, length = 0;  // a string's bytes, in the text or in the arena
  union {  // a boolean: 1 for true
    std::int64_t integer;
    std::uint64_t unsignedInteger;
  };
  TapeNode() : integer(0) {}
};

// An object's members are its key (a string) followed by its value, one pair after another.
class Tape {
 public:
  // False when the text is not JSON; the tape is then left half-filled and must not be read.
  bool Parse(std::string_view text);
  const TapeNode& node(std::uint32_t i) const { return nodes_[i]; }
  std::string_view String(std::uint32_t i) const {
    const TapeNode& n = nodes_[i];
    return n.inArena ? std::string_view(arena_).substr(n.offset, n.length) : text_.substr(n.offset, n.length);
  }

 private:
  struct Open {
    std::uint32_t node;
    bool first;  // nothing read inside yet
  };
  bool Value();
  bool StringAt(std::uint32_t node);  // at the opening quote
  bool Number(std::uint32_t node);
  bool Literal(std::string_view word);
  void SkipSpace();
  std::uint32_t Push(Kind kind);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<TapeNode> nodes_;
  std::vector<Open> open_;
  std::string arena_;
};

// One value of a tape, with the questions the level reader asks of a JSON value.
class TapeView {
 public:
  TapeView(const Tape& tape, std::uint32_t index) : tape_(&tape), index_(index) {}
  bool is_object() const { return kind() == Kind::Object; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_boolean() const { return kind() == Kind::Boolean; }
  bool is_number_integer() const { return kind() == Kind::Integer || kind() == Kind::Unsigned; }
  bool is_number_unsigned() const { return kind() == Kind::Unsigned; }
  const char* type_name() const;
  std::int64_t integer() const { return tape_->node(index_).integer; }
  std::uint64_t unsignedInteger() const { return tape_->node(index_).unsignedInteger; }
  std::string_view string() const { return tape_->String(index_); }
  bool boolean() const { return tape_->node(index_).integer != 0; }
  std::size_t size() const { return tape_->node(index_).count; }
  // The member of that name (the last one when the text repeats it), as the library keeps it.
  bool Find(std::string_view name, TapeView& out) const {
    bool found = false;
    std::uint32_t i = index_ + 1;
    const std::uint32_t n = tape_->node(index_).count;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t value = i + 1;
      if (tape_->node(i).length == name.size() && Same(tape_->String(i).data(), name.data(), name.size())) {
        out = TapeView(*tape_, value);
        found = true;
      }
      i = tape_->node(value).end;
    }
    return found;
  }
  // The members of an object in text order: f(name, value) returns false to stop; false when it
  // stopped. A repeated name comes once per time the text has it (the library keeps the last).
  template <class F>
  bool EachMember(F&& f) const {
    std::uint32_t i = index_ + 1;
    const std::uint32_t n = tape_->node(index_).count;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t value = i + 1;
      if (!f(tape_->String(i), TapeView(*tape_, value))) return false;
      i = tape_->node(value).end;
    }
    return true;
  }
  // The entries of an array in order: f(k, entry) returns false to stop; false when it stopped.
  template <class F>
  bool Each(F&& f) const {
    std::uint32_t i = index_ + 1;
    const std::uint32_t n = tape_->node(index_).count;
    for (std::uint32_t k = 0; k < n; ++k) {
      if (!f(static_cast<std::size_t>(k), TapeView(*tape_, i))) return false;
      i = tape_->node(i).end;
    }
    return true;
  }

 private:
  Kind kind() const { return tape_->node(index_).kind; }
  // Member names are a few letters: a plain loop beats a call to memcmp.
  static bool Same(const char* a, const char* b, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k)
      if (a[k] != b[k]) return false;
    return true;
  }
  const Tape* tape_;
  std::uint32_t index_;
};

}  // namespace core_json
