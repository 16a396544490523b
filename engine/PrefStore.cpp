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

#include "engine/Log.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

fs::path TempPathFor(const fs::path& file) {
  fs::path tmp = file;
  tmp += ".tmp";
  return tmp;
}

bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void SyncFolder(const fs::path& folder) {
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  // A write killed before its rename leaves only the temporary file; it never held the record.
  fs::remove(TempPathFor(file_), ec);
  if (!fs::exists(file_, ec)) return;

  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  bool good = false;
  std::string reason;
  if (!in.bad()) {
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
      reason = "not JSON";
    } else if (!j.is_object()) {
      reason = "not a JSON object";
    } else {
      good = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) {
          good = false;
          reason = "value of \"" + it.key() + "\" is not a string";
          break;
        }
      }
      if (good)
        for (auto it = j.begin(); it != j.end(); ++it) values_[it.key()] = it.value().get<std::string>();
    }
  } else {
    reason = "unreadable";
  }
  if (good) return;

  values_.clear();
  fs::path bad = file_;
  bad += ".bad";
  fs::rename(file_, bad, ec);
  LogWarning("PrefStore: ", file_.string(), " is broken (", reason, "); kept as ", bad.string(),
             ec ? " (could not move it: " + ec.message() + ")" : std::string(), ", starting empty");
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
