#include "engine/Paths.h"

#include <system_error>

#ifdef __ANDROID__
#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#endif

#ifndef BURSTWOOD_ASSETS_DIR
#define BURSTWOOD_ASSETS_DIR "assets"
#endif
// The data folder relative to the program's folder once installed (set by the build from the
// install layout; the default is the usual bin/ and share/ pair).
#ifndef BURSTWOOD_INSTALLED_ASSETS
#define BURSTWOOD_INSTALLED_ASSETS "../share/burstwood"
#endif

namespace eng {

namespace fs = std::filesystem;

fs::path InstalledAssetsDir(const fs::path& program) {
  if (program.empty()) return {};
  std::error_code ec;
  const fs::path dir = (program.parent_path() / BURSTWOOD_INSTALLED_ASSETS).lexically_normal();
  // Templates and levels are what every program here reads first; a folder without them is not ours.
  if (fs::is_directory(dir / "templates", ec) && fs::is_directory(dir / "Levels", ec)) return dir;
  return {};
}

namespace {

#ifdef __ANDROID__
// A file packed in the APK (SDL reads relative names from the package's assets).
std::string ReadPacked(const std::string& name) {
  SDL_RWops* rw = SDL_RWFromFile(name.c_str(), "rb");
  if (!rw) return {};
  std::string data(static_cast<std::size_t>(std::max<Sint64>(0, SDL_RWsize(rw))), '\0');
  const std::size_t got = data.empty() ? 0 : SDL_RWread(rw, data.data(), 1, data.size());
  SDL_RWclose(rw);
  data.resize(got);
  return data;
}

// The loaders read ordinary files, so the packed data is copied into internal storage whenever
// the packed list differs from the one copied last; the list is written last, so a copy cut short
// is done again at the next start.
fs::path UnpackAndroidAssets() {
  const char* internal = SDL_AndroidGetInternalStoragePath();
  if (!internal) return {};
  const fs::path dest = fs::path(internal) / "assets";
  const fs::path stamp = fs::path(internal) / "assets-index.txt";
  const std::string index = ReadPacked("assets-index.txt");
  std::ifstream old(stamp, std::ios::binary);
  std::stringstream had;
  had << old.rdbuf();
  if (index.empty() || had.str() == index) return dest;
  std::istringstream names(index);
  std::error_code ec;
  for (std::string name; std::getline(names, name);) {
    if (name.empty() || name.find("..") != std::string::npos) continue;
    const fs::path file = dest / name;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << ReadPacked("assets/" + name);
  }
  std::ofstream(stamp, std::ios::binary | std::ios::trunc) << index;
  return dest;
}
#endif

fs::path FindAssetsDir() {
#ifdef __ANDROID__
  if (fs::path unpacked = UnpackAndroidAssets(); !unpacked.empty()) return unpacked;
#endif
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (fs::path installed = InstalledAssetsDir(self); !installed.empty()) return installed;
  }
  return fs::path(BURSTWOOD_ASSETS_DIR);
}

}  // namespace

fs::path PlatformDataDir() {
#ifdef __ANDROID__
  if (const char* internal = SDL_AndroidGetInternalStoragePath()) return fs::path(internal) / "data";
#endif
  return {};
}

fs::path DefaultAssetsDir() {
  // Looked up once: worlds are made by the thousand in tests and the simulator.
  static const fs::path dir = FindAssetsDir();
  return dir;
}

}  // namespace eng
