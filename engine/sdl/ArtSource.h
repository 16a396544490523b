#pragma once
// The rasterised sprites of an art folder, kept in a cache file keyed by the art's content and the
// raster scale, so a later start reads them instead of rasterising again.
#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng::sdl {

// A 64-bit hash of bytes (cache keys and checksums; not for anything an attacker chooses).
std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed = 0);

// The sprites of an art folder at one raster scale: lists the folder, then either reads a valid
// cache file or rasterises every sprite on a few background threads into a new one (written under
// a temporary name, made durable, then renamed over the old). Without a cache folder the sprites
// go to an anonymous temporary file. Pixels() hands out one sprite, waiting for it or
// rasterising it on the calling thread if no worker has started it.
class ArtSource {
 public:
  // Starts at once on a thread of its own; `cacheFolder` empty: no cache kept.
  static std::shared_ptr<ArtSource> Start(const std::filesystem::path& folder, float rasterScale,
                                          const std::filesystem::path& cacheFolder);
  ~ArtSource();
  ArtSource(const ArtSource&) = delete;
  ArtSource& operator=(const ArtSource&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  float rasterScale() const { return rasterScale_; }
  // The sprites' names (files whose size can be read), in name order; waits for the listing.
  const std::vector<std::string>& names() const;
  // Asks the workers for these sprites before any other.
  void Want(const std::vector<int>& sprites);
  // Reads these sprites from the cache file now, on the calling thread, for their next Pixels
  // (the first frame's, while the renderer is still being made); others are left alone.
  void Preload(const std::vector<int>& sprites);
  // One sprite's pixels, RGBA32 rows of w pixels; false when it cannot be rasterised.
  bool Pixels(int sprite, std::vector<Uint32>& pixels, int& w, int& h);
  // The size of a sprite already stored (rasterised, or in the cache); false when not known yet.
  bool StoredSize(int sprite, int& w, int& h) const;
  // Every sprite is rasterised and stored (or the cache was valid); no thread works any more.
  bool settled() const;
  // Whether the sprites came from a valid cache file; waits for the listing.
  bool fromCache() const;
  // Where the cache is (empty without a cache folder).
  const std::filesystem::path& cacheFile() const { return cacheFile_; }
  // Times of the steps, ms after the process started: listed (and the cache checked), settled.
  double listedAt() const;
  double settledAt() const;

  // Cache files of this version start with these bytes.
  static constexpr char kMagic[8] = {'B', 'W', 'S', 'P', 'R', 'T', '0', '1'};

 private:
  ArtSource(std::filesystem::path folder, float rasterScale, std::filesystem::path cacheFolder);
  enum class State : std::uint8_t { Pending, Working, Stored, Failed };
  struct Entry {
    std::string name;
    std::filesystem::path file;
    std::string text;  // the SVG, until the cache holds the sprite
    State state = State::Pending;
    int w = 0, h = 0;
    std::uint64_t offset = 0, checksum = 0;
    std::vector<Uint32> kept;  // the pixels, when the file could not take them
    std::vector<Uint32> preloaded;  // read ahead for the next Pixels, which takes them
  };
  void Run();                     // the starter thread: list, check the cache, else rasterise
  void List();
  bool OpenCache();               // true when a valid cache file was found
  void OpenStore();               // the file the rasterised sprites go to
  void Work();                    // a worker: rasterise pending sprites until none is left
  bool Rasterise(Entry& e, std::vector<Uint32>& pixels, int& w, int& h);
  void Store(std::size_t i, const std::vector<Uint32>& pixels, int w, int h, bool ok);
  void Finish();                  // the last worker: write the index, make the file the cache
  bool ReadStored(const Entry& e, std::vector<Uint32>& pixels);

  std::filesystem::path folder_, cacheFolder_, cacheFile_, tempFile_;
  float rasterScale_;
  std::uint64_t key_ = 0;
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  bool listed_ = false, settled_ = false, fromCache_ = false, stop_ = false, writeFailed_ = false;
  double listedAt_ = 0, settledAt_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::string> names_;
  std::vector<std::size_t> queue_;  // pending sprites, the wanted ones at the back
  std::size_t left_ = 0;  // sprites neither stored nor failed
  int fd_ = -1;
  std::uint64_t end_ = 0;  // where the next sprite goes in the file
  std::vector<std::thread> threads_;
};

}  // namespace eng::sdl
