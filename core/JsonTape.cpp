/*
 * Turns JSON text into a flat list of nodes in text order, refusing anything malformed on the way.
 * Parse drives the work with a loop and a stack of open containers, so nesting uses the open_
 * vector and not the call stack. Value reads a scalar whole but only opens a container; Parse then
 * reads the entries and fills in the container's end and count. The methods share the read
 * position pos_, and a false from any of them ends the parse. Strings without escapes remain
 * slices of the caller's text, so that text must outlive the use of the tape.
 */
#include "core/JsonTape.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace core_json {

namespace {

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Cannot be mistaken for a digit, as those are 0 to 15.
  return -1;
}

// Writes one code point as one to four bytes: six payload bits in each following byte, the rest in
// the lead byte. U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. The caller has already ruled
// out lone surrogates.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence that starts at s[i] (a byte of 0x80 or more), or 0.
// The ranges of RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  // Reading past the end gives 0, which lies outside each range tested below, so a sequence cut
  // off by the end of the text is refused without separate length checks.
  const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned c = at(i);
  const auto in = [](unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
  // C0 and C1 are left out because they could only encode values that fit in one byte.
  if (in(c, 0xC2, 0xDF)) return in(at(i + 1), 0x80, 0xBF) ? 2 : 0;
  if (in(c, 0xE0, 0xEF)) {
    // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
    // surrogate.
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return in(at(i + 1), lo, hi) && in(at(i + 2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(c, 0xF0, 0xF4)) {
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
    // U+10FFFF.
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return in(at(i + 1), lo, hi) && in(at(i + 2), 0x80, 0xBF) && in(at(i + 3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// A number that is not a whole number in range is a double, and the library refuses one that
// does not fit (1e999); it reads it with the C library, through the locale's decimal point.
bool FiniteDouble(std::string_view token) {
  const char point = *std::localeconv()->decimal_point;
  char small[64];
  std::string large;
  char* buffer = small;
  // A token of exactly 64 characters already needs the larger buffer, because the terminating nul
  // takes one place.
  if (token.size() >= sizeof small) {
    large.resize(token.size() + 1);
    buffer = large.data();
  }
  // strtod expects the locale's decimal point: under a locale with a comma, "1.5" would otherwise
  // be read as 1.
  for (std::size_t k = 0; k < token.size(); ++k) buffer[k] = token[k] == '.' ? point : token[k];
  buffer[token.size()] = '\0';
  // Too large a number comes back as infinity and is refused. One too small, such as 1e-999, comes
  // back as zero or near it and is accepted.
  return std::isfinite(std::strtod(buffer, nullptr));
}

}  // namespace

// Returns an index rather than a reference, since a later push may move the whole vector. The
// caller has to set the node's end.
std::uint32_t Tape::Push(Kind kind) {
  nodes_.emplace_back();
  nodes_.back().kind = kind;
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

void Tape::SkipSpace() {
  while (pos_ < text_.size() && IsSpace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

bool Tape::Literal(std::string_view word) {
  // The position moves only on a match. substr shortens itself at the end of the text, so a
  // cut-off word simply compares unequal.
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

// Scans to the closing quote and records where the string's bytes are. Only a string with an
// escape is copied: in "ab\ncd" the arena receives ab at the backslash, then the newline, then cd
// at the closing quote, five bytes in all. Offsets are stored rather than pointers because the
// arena may move as it grows.
bool Tape::StringAt(std::uint32_t node) {
  const std::size_t start = ++pos_;  // after the quote
  bool escaped = false;
  std::size_t arenaStart = 0;
  std::size_t copiedTo = start;  // text before this is in the arena (once escaped)
  while (pos_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      TapeNode& n = nodes_[node];
      if (escaped) {
        arena_.append(text_.data() + copiedTo, pos_ - copiedTo);
        n.inArena = true;
        n.offset = static_cast<std::uint32_t>(arenaStart);
        n.length = static_cast<std::uint32_t>(arena_.size() - arenaStart);
      } else {
        n.offset = static_cast<std::uint32_t>(start);
        n.length = static_cast<std::uint32_t>(pos_ - start);
      }
      ++pos_;
      return true;
    }
    // JSON allows control characters in a string only in escaped form, so a raw line break or tab
    // is refused.
    if (c < 0x20) return false;
    if (c < 0x80 && c != '\\') {
      ++pos_;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t len = Utf8Length(text_, pos_);
      if (len == 0) return false;
      pos_ += len;
      continue;
    }
    // An escape: from here on the string is decoded into the arena.
    if (!escaped) {
      escaped = true;
      arenaStart = arena_.size();
    }
    // Copies the plain run between the previous escape, or the start of the string, and this
    // backslash.
    arena_.append(text_.data() + copiedTo, pos_ - copiedTo);
    if (pos_ + 1 >= text_.size()) return false;
    const char e = text_[pos_ + 1];
    pos_ += 2;
    switch (e) {
      case '"': arena_ += '"'; break;
      case '\\': arena_ += '\\'; break;
      case '/': arena_ += '/'; break;
      case 'b': arena_ += '\b'; break;
      case 'f': arena_ += '\f'; break;
      case 'n': arena_ += '\n'; break;
      case 'r': arena_ += '\r'; break;
      case 't': arena_ += '\t'; break;
      case 'u': {
        // Reads exactly four hex digits, and moves the position only when all four are valid.
        const auto hex4 = [&](std::uint32_t& out) {
          if (pos_ + 4 > text_.size()) return false;
          out = 0;
          for (int k = 0; k < 4; ++k) {
            const int d = HexDigit(static_cast<unsigned char>(text_[pos_ + k]));
            if (d < 0) return false;
            out = out * 16 + static_cast<std::uint32_t>(d);
          }
          pos_ += 4;
          return true;
        };
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // A high surrogate needs its low one right after it.
          std::uint32_t low = 0;
          if (!Literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          // Each half carries ten bits. For D83D and DE00: 3D shifted by ten is F400, plus 200 and
          // 10000 gives 1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return false;
        }
        AppendUtf8(arena_, cp);
        break;
      }
      default: return false;
    }
    // The next plain run starts after the escape, so the escape's own characters are never copied.
    copiedTo = pos_;
  }
  return false;  // no closing quote
}

bool Tape::Number(std::uint32_t node) {
  const std::size_t start = pos_;
  const auto digit = [&] { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
  // Reading without a bounds check is fine here: Value has already looked at this character.
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (!digit()) return false;
  // A leading zero stands alone. In "01" the number ends after the 0, and Parse then refuses the 1
  // that follows.
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (digit()) ++pos_;
  }
  // A fraction or an exponent makes the number a Float even if its value is whole, as with 1.0 or
  // 1e3.
  bool whole = true;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    whole = false;
    ++pos_;
    if (!digit()) return false;
    while (digit()) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    whole = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digit()) return false;
    while (digit()) ++pos_;
  }
  const std::string_view token = text_.substr(start, pos_ - start);
  TapeNode& n = nodes_[node];
  if (whole) {
    // Whole numbers keep their sign as the library does: negative ones signed, others unsigned;
    // one that does not fit either is a double.
    const char* first = token.data();
    const char* last = token.data() + token.size();
    // Both limits allow 18 digits, the negative one counting the minus sign too. The largest such
    // value, 999999999999999999, is well below the signed 64-bit maximum of about 9.22e18.
    if (token.size() <= (negative ? 19u : 18u)) {  // cannot overflow: read the digits at once
      std::int64_t v = 0;
      for (const char* d = first + (negative ? 1 : 0); d != last; ++d) v = v * 10 + (*d - '0');
      if (negative) {
        n.kind = Kind::Integer;
        n.integer = -v;
      } else {
        n.kind = Kind::Unsigned;
        n.unsignedInteger = static_cast<std::uint64_t>(v);
      }
      return true;
    }
    if (negative) {
      std::int64_t v = 0;
      // from_chars reports overflow through ec, and the number then drops to the Float case below.
      // So 18446744073709551615 remains Unsigned, while one more becomes a Float.
      if (auto [p, ec] = std::from_chars(first, last, v); ec == std::errc() && p == last) {
        n.kind = Kind::Integer;
        n.integer = v;
        return true;
      }
    } else {
      std::uint64_t v = 0;
      if (auto [p, ec] = std::from_chars(first, last, v); ec == std::errc() && p == last) {
        n.kind = Kind::Unsigned;
        n.unsignedInteger = v;
        return true;
      }
    }
  }
  // Only the kind is recorded. The double itself is checked for range but not stored, so integer()
  // on such a node gives 0.
  n.kind = Kind::Float;
  return FiniteDouble(token);
}

bool Tape::Value() {
  if (pos_ >= text_.size()) return false;
  const char c = text_[pos_];
  switch (c) {
    case '{':
    case '[': {
      const std::uint32_t i = Push(c == '{' ? Kind::Object : Kind::Array);
      // The container is only noted as open; its contents are read by the loop in Parse. Its end
      // is unknown until the closing bracket.
      open_.push_back(Open{i, true});
      ++pos_;
      return true;
    }
    case '"': {
      const std::uint32_t i = Push(Kind::String);
      nodes_[i].end = i + 1;
      return StringAt(i);
    }
    case 't':
    case 'f':
    case 'n': {
      const std::uint32_t i = Push(c == 'n' ? Kind::Null : Kind::Boolean);
      nodes_[i].end = i + 1;
      // Set to 1 for true and left at 0 for false and null.
      nodes_[i].integer = c == 't';
      return Literal(c == 't' ? "true" : c == 'f' ? "false" : "null");
    }
    default: {
      if (c != '-' && (c < '0' || c > '9')) return false;
      // Integer is provisional: Number sets the final kind.
      const std::uint32_t i = Push(Kind::Integer);
      nodes_[i].end = i + 1;
      return Number(i);
    }
  }
}

bool Tape::Parse(std::string_view text) {
  text_ = text;
  pos_ = 0;
  // Clearing keeps the capacity of the vectors, so a reused tape seldom has to allocate again.
  nodes_.clear();
  open_.clear();
  arena_.clear();
  // No JSON value starts with the byte EF, so a text that has it without the rest of the mark can
  // be refused at once.
  if (!text_.empty() && static_cast<unsigned char>(text_[0]) == 0xEF) {
    if (!Literal("\xEF\xBB\xBF")) return false;
  }
  SkipSpace();
  if (!Value()) return false;
  // Each pass either closes the innermost container or reads one entry of it. For [1,2] the array
  // is node 0 and the numbers are nodes 1 and 2, so it ends with count 2 and end 3.
  while (!open_.empty()) {
    Open& top = open_.back();
    const bool object = nodes_[top.node].kind == Kind::Object;
    const char close = object ? '}' : ']';
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == close) {
      ++pos_;
      nodes_[top.node].end = static_cast<std::uint32_t>(nodes_.size());
      open_.pop_back();
      continue;
    }
    // After a comma an entry must follow: in [1,] the bracket reaches Value, which refuses it, and
    // in {"a":1,} the missing quote is caught below.
    if (!top.first) {
      if (text_[pos_] != ',') return false;
      ++pos_;
      SkipSpace();
    }
    top.first = false;
    // Counts a key and its value as one member, though they take at least two nodes. It must
    // happen before Value, which may move the stack that `top` refers to.
    ++nodes_[top.node].count;
    if (object) {
      if (pos_ >= text_.size() || text_[pos_] != '"') return false;
      const std::uint32_t key = Push(Kind::String);
      nodes_[key].end = key + 1;
      if (!StringAt(key)) return false;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return false;
      ++pos_;
      SkipSpace();
    }
    if (!Value()) return false;  // `top` may be gone now: Value may open a new container
  }
  SkipSpace();
  // The library reads a nul byte as the end of the text: whatever follows it is never looked at.
  return pos_ == text_.size() || text_[pos_] == '\0';
}

const char* TapeView::type_name() const {
  switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "boolean";
    // The three number kinds differ only in how the value is held, so they share one name.
    case Kind::Integer:
    case Kind::Unsigned:
    case Kind::Float: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "?";
}

}  // namespace core_json
