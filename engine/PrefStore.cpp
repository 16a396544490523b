#include "engine/PrefStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

fs::path TempPathFor(const fs::path& file) {
  fs::path tmp = file;
  tmp += ".tmp";
  return tmp;
}

// Makes the rename itself durable.
void SyncFolder(const fs::path& folder) {
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

namespace {

// Why the file cannot be read at all, or empty when it can; `text` then holds it.
std::string ReadWhole(const fs::path& file, std::string& text) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (ec) return ec.message();
  // A folder or a FIFO is not a record (and reading a FIFO could wait for ever).
  if (!fs::is_regular_file(st)) return "not a regular file";
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return ec.message();
  if (size > PrefStore::kMaxFileBytes) return "larger than " + std::to_string(PrefStore::kMaxFileBytes) + " bytes";
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) return std::strerror(errno);
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return "read error";
  text = buffer.str();
  return {};
}

// Moves a broken file aside under the first free name; link() refuses an existing name, so an
// earlier broken file is never overwritten.
fs::path KeepAside(const fs::path& file, std::error_code& ec) {
  for (int i = 0; i < 1000; ++i) {
    fs::path bad = file;
    bad += i == 0 ? std::string(".bad") : ".bad." + std::to_string(i);
    if (::link(file.c_str(), bad.c_str()) == 0) {
      // The copy is kept whether or not the old name goes; a save replaces it anyway.
      std::error_code ignored;
      fs::remove(file, ignored);
      return bad;
    }
    if (errno != EEXIST) break;
  }
  ec = std::make_error_code(static_cast<std::errc>(errno ? errno : EEXIST));
  return {};
}

// Why the text is not a store of string values, or empty when it is (then `values` holds them).
std::string ParseStore(const std::string& text, std::map<std::string, std::string, std::less<>>& values) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return "not JSON";
  if (!j.is_object()) return "not a JSON object";
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!it.value().is_string()) return "value of \"" + it.key() + "\" is not a string";
  for (auto it = j.begin(); it != j.end(); ++it) values[it.key()] = it.value().get<std::string>();
  return {};
}

}  // namespace

PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  // A write killed before its rename leaves only the temporary file; it never held the record.
  fs::remove(TempPathFor(file_), ec);
  if (!fs::exists(file_, ec) && !ec) return;

  std::string text;
  if (std::string why = ReadWhole(file_, text); !why.empty()) {
    savingDisabled_ = true;
    loadProblem_ = file_.string() + " cannot be read (" + why + ")";
    LogWarning("PrefStore: ", loadProblem_, "; left as it is, nothing will be saved over it");
    return;
  }
  const std::string reason = ParseStore(text, values_);
  if (reason.empty()) return;

  values_.clear();
  const fs::path bad = KeepAside(file_, ec);
  LogWarning("PrefStore: ", file_.string(), " is broken (", reason, "); ",
             ec ? "could not move it aside: " + ec.message() : "kept as " + bad.string(), ", starting empty");
}

bool PrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

int PrefStore::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string& s = it->second;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return fallback;
  return v;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string& s = it->second;
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return fallback;
  return v;
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  values_[std::string(key)] = std::string(value);
  dirty_ = true;
}

void PrefStore::SetInt(std::string_view key, int value) { SetString(key, std::to_string(value)); }

void PrefStore::SetFloat(std::string_view key, float value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);  // shortest text that reads back exactly
  SetString(key, ec == std::errc() ? std::string_view(buf, static_cast<std::size_t>(end - buf)) : "0");
}

void PrefStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void PrefStore::DeleteAll() {
  if (!values_.empty()) dirty_ = true;
  values_.clear();
}

bool PrefStore::Save() {
  if (savingDisabled_) {
    // Said once at load; a save would replace the progress the unreadable file may hold.
    return false;
  }
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : values_) j[k] = v;
  // Invalid UTF-8 in a value is replaced rather than failing the whole save.
  const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  std::error_code ec;
  const fs::path folder = file_.parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  const fs::path tmp = TempPathFor(file_);

  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    LogWarning("PrefStore: cannot write ", tmp.string(), ": ", std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    LogWarning("PrefStore: writing ", tmp.string(), " failed: ", std::strerror(err));
    fs::remove(tmp, ec);
    return false;
  }
  if (::rename(tmp.c_str(), file_.c_str()) != 0) {
    LogWarning("PrefStore: cannot replace ", file_.string(), ": ", std::strerror(errno));
    fs::remove(tmp, ec);
    return false;
  }
  SyncFolder(folder);
  dirty_ = false;
  return true;
}

}  // namespace eng
