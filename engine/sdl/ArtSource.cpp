/*
 * Turns a folder of SVG files into RGBA pixels on background threads and keeps them in one cache
 * file that a later start can read instead of rasterising. Start launches Run, which lists the
 * art, tries the cache and otherwise lets workers rasterise the entries before Finish publishes
 * the new file. Pixels waits for the list, then reads a stored sprite or rasterises a pending one
 * on the caller's thread. Entries go from Pending through Working to Stored or Failed under m_,
 * while rasterising and the reads and writes of pixels run outside it.
 */
#include "engine/sdl/ArtSource.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/sdl/SpriteAtlas.h"

namespace eng::sdl {

std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed) {
  // Eight bytes a step, multiply and fold (a well-mixed, fast non-cryptographic hash).
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  // The size goes into the start value, so inputs that differ only in trailing zero bytes still
  // start from different states.
  std::uint64_t h = seed ^ (size * kMul);
  const auto* p = static_cast<const unsigned char*>(data);
  auto mix = [&](std::uint64_t v) {
    h ^= v * kMul;
    h = (h << 29 | h >> 35) * 0xBF58476D1CE4E5B9ull;
  };
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t v;
    // memcpy because p + i need not be aligned for a 64-bit read. The word is in the machine's own
    // byte order.
    std::memcpy(&v, p + i, 8);
    mix(v);
  }
  std::uint64_t tail = 0;
  // The last 0 to 7 bytes are packed lowest first: three bytes a, b, c give a | b << 8 | c << 16.
  for (std::size_t k = 0; i < size; ++i, ++k) tail |= static_cast<std::uint64_t>(p[i]) << (8 * k);
  mix(tail);
  h ^= h >> 31;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

// ---------------------------------------------------------------- the art's sprites

namespace {

namespace fs = std::filesystem;

// The cache file: a header, the sprites' pixels one after another, and an index at the end.
struct CacheHeader {
  char magic[8];
  std::uint64_t key, count, indexOffset, indexSize, indexChecksum;
};
constexpr std::uint64_t kHeaderSize = sizeof(CacheHeader);
// An upper bound on the index size a header may claim, tested before that much memory is
// allocated.
constexpr std::uint64_t kMaxIndexSize = 16u << 20;
constexpr int kMaxSide = SpriteAtlas::kMaxPageSize;

// Reads exactly n bytes or fails; a short read continues where it stopped, and the end of the file
// counts as failure. pread leaves the descriptor's position alone, so threads can share fd.
bool ReadAt(int fd, void* out, std::size_t n, std::uint64_t at) {
  auto* p = static_cast<char*>(out);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool WriteAt(int fd, const void* data, std::size_t n, std::uint64_t at) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::pwrite(fd, p, n, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
    at += static_cast<std::uint64_t>(put);
  }
  return true;
}

// Put and Get copy raw bytes in the machine's own layout, so Finish and OpenCache must use the
// same types in the same order.
template <typename T>
void Put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <typename T>
bool Get(const std::string& in, std::size_t& at, T& v) {
  // If at were past the end, the subtraction would wrap to a huge number and pass the first test;
  // the second one catches that.
  if (in.size() - at < sizeof v || at > in.size()) return false;
  std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return true;
}

std::string Hex(std::uint64_t v) {
  char s[17];
  std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
  return s;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Temporary files of writers that died before their rename (the writer's pid ends the name).
void RemoveDeadWritersFiles(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    const auto at = n.rfind(".tmp-");
    if (n.rfind(prefix, 0) != 0 || at == std::string::npos) continue;
    // The number is read up to the next dash: a name ending in ".tmp-1234-2" gives 1234.
    const long pid = std::strtol(n.c_str() + at + 5, nullptr, 10);
    // Signal 0 only asks whether the process exists. Only ESRCH proves it gone; a live process of
    // another user gives EPERM, and its file stays.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove(e.path(), ec);
  }
}

// A rename is an entry in the folder, so the folder itself is synced to make it durable. Failure
// is ignored, as the cache is already usable.
void SyncFolder(const fs::path& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

std::shared_ptr<ArtSource> ArtSource::Start(const fs::path& folder, float rasterScale, const fs::path& cacheFolder) {
  std::shared_ptr<ArtSource> s(new ArtSource(folder, rasterScale, cacheFolder));
  // The thread gets a raw pointer, which the destructor's join keeps valid. A shared_ptr here
  // would keep the object alive from its own thread and could leave that thread to destroy it.
  s->threads_.emplace_back([raw = s.get()] { raw->Run(); });
  return s;
}

ArtSource::ArtSource(fs::path folder, float rasterScale, fs::path cacheFolder)
    : folder_(std::move(folder)), cacheFolder_(std::move(cacheFolder)), rasterScale_(rasterScale) {}

ArtSource::~ArtSource() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  // Joined before the file is closed, since workers may still be writing to it. A worker finishes
  // the sprite in hand before it sees stop_.
  for (auto& t : threads_) t.join();
  if (fd_ >= 0) ::close(fd_);
  if (!tempFile_.empty()) {
    std::error_code ec;
    fs::remove(tempFile_, ec);  // stopped before it became the cache
  }
}

const std::vector<std::string>& ArtSource::names() const {
  std::unique_lock lock(m_);
  cv_.wait(lock, [this] { return listed_; });
  // The reference outlives the lock, which works because List fills names_ before listed_ is set.
  return names_;  // never changes once listed
}

bool ArtSource::settled() const {
  std::lock_guard lock(m_);
  return settled_;
}
bool ArtSource::fromCache() const {
  std::unique_lock lock(m_);
  cv_.wait(lock, [this] { return listed_; });
  return fromCache_;
}
double ArtSource::listedAt() const {
  std::lock_guard lock(m_);
  return listedAt_;
}
double ArtSource::settledAt() const {
  std::lock_guard lock(m_);
  return settledAt_;
}

void ArtSource::OpenStore() {
  // A new cache file, written under a name of its own until it is complete.
  std::error_code ec;
  // A reported error is forgiven if the folder is there all the same.
  if (!cacheFolder_.empty() && (fs::create_directories(cacheFolder_, ec), !ec || fs::is_directory(cacheFolder_))) {
    RemoveDeadWritersFiles(cacheFolder_, cacheFile_.filename().string());
    tempFile_ = cacheFile_;
    // The process's and a count of its own: two starts of one process never share a file.
    static std::atomic<int> starts{0};
    tempFile_ += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++starts);
    // Opened for reading too: Pixels reads sprites back through this descriptor while others are
    // still being written.
    fd_ = ::open(tempFile_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      LogWarning("sprites: cannot write the sprite cache in ", cacheFolder_.string(), ": ", std::strerror(errno));
      tempFile_.clear();
    }
  }
  if (fd_ < 0) {
    // No cache: the sprites still wait in a file rather than in memory.
    if (std::FILE* f = std::tmpfile()) {
      // The duplicate keeps the unnamed file open after fclose closes the stream's own descriptor.
      fd_ = ::dup(::fileno(f));
      std::fclose(f);
    }
  }
  // Pixels start after the space for the header, which Finish writes last, so an unfinished file
  // never carries a valid one.
  end_ = kHeaderSize;
}

void ArtSource::Run() {
  List();
  const bool cached = OpenCache();
  if (!cached && !entries_.empty()) OpenStore();
  {
    std::lock_guard lock(m_);
    fromCache_ = cached;
    listed_ = true;
    listedAt_ = MillisecondsSinceStart();
    left_ = 0;
    // With a cache each entry is already Stored or Failed, so this counts zero and the source is
    // settled at once.
    for (const Entry& e : entries_) left_ += e.state == State::Pending;
    if (left_ == 0) {
      settled_ = true;
      settledAt_ = listedAt_;
    }
    // Pushed in reverse because Work takes from the back: three entries are queued as 2, 1, 0 and
    // entry 0 goes first.
    for (std::size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].state == State::Pending) queue_.push_back(i);
  }
  cv_.notify_all();
  if (cached || entries_.empty()) return;

  // hardware_concurrency may return 0, which becomes 1. This thread works as well, so a value of 4
  // starts three more.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back([this] { Work(); });
  Work();
  for (auto& t : workers) t.join();
  std::unique_lock lock(m_);
  cv_.wait(lock, [this] { return left_ == 0 || stop_; });  // sprites the drawing thread took itself
  // A stopped source publishes nothing; the destructor removes the temporary file.
  if (stop_) return;
  lock.unlock();
  Finish();
}

void ArtSource::List() {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder_, ec))
    if (std::error_code fe; e.is_regular_file(fe) && e.path().extension() == ".svg") files.push_back(e.path());
  if (ec) LogWarning("sprites: cannot read the art folder ", folder_.string(), ": ", ec.message());
  // Directory order is unspecified. Sorting fixes the sprite numbers and the key, so unchanged art
  // matches its cache on the next start.
  std::sort(files.begin(), files.end());
  // The key: everything the pixels depend on.
  const float scale = rasterScale_;
  const int version[] = {SDL_IMAGE_MAJOR_VERSION, SDL_IMAGE_MINOR_VERSION, SDL_IMAGE_PATCHLEVEL, kMaxSide,
                         static_cast<int>(SpriteAtlas::kLargeNative)};
  std::uint64_t key = HashBytes(kMagic, sizeof kMagic);
  key = HashBytes(&scale, sizeof scale, key);
  key = HashBytes(version, sizeof version, key);
  for (const fs::path& f : files) {
    Entry e;
    e.name = f.stem().string();
    e.file = f;
    e.text = ReadText(f);
    // A skipped file enters neither the key nor the two lists, so names_ and entries_ keep the
    // same numbering.
    if (!SvgNativeSize(e.text)) {
      LogWarning("sprites: ", f.filename().string(), " skipped: no width and height");
      continue;
    }
    // The extra byte is the name's terminating zero, which marks where the name ends.
    key = HashBytes(e.name.data(), e.name.size() + 1, key);
    key = HashBytes(e.text.data(), e.text.size(), key);
    names_.push_back(e.name);
    entries_.push_back(std::move(e));
  }
  key_ = key;
  if (!cacheFolder_.empty()) {
    char scaleText[16];
    // The name holds the scale in rounded hundredths, the key its exact value: 1.5 and 1.501 both
    // give 150 and share a file, but the key rejects the other's pixels.
    std::snprintf(scaleText, sizeof scaleText, "%d", static_cast<int>(std::lround(rasterScale_ * 100)));
    const std::string where = fs::absolute(folder_, ec).lexically_normal().string();
    cacheFile_ = cacheFolder_ / ("sprites-" + Hex(HashBytes(where.data(), where.size())) + "-" + scaleText + ".cache");
  }
}

// Accepts the cache only if its header, key and whole index fit the listed entries. Records are
// decoded into a separate vector first, so a rejection halfway leaves entries_ untouched and ready
// to rasterise. Pixel checksums are left to ReadStored, which keeps the start short.
bool ArtSource::OpenCache() {
  if (cacheFile_.empty()) return false;
  const int fd = ::open(cacheFile_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // none yet
  auto reject = [&](const char* why) {
    LogWarning("sprites: the sprite cache ", cacheFile_.filename().string(), " ", why, "; rasterising again");
    ::close(fd);
    return false;
  };
  struct stat st{};
  CacheHeader h{};
  if (::fstat(fd, &st) != 0 || !ReadAt(fd, &h, sizeof h, 0)) return reject("cannot be read");
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return reject("is not a sprite cache of this version");
  if (h.key != key_) return reject("is for other art");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The index must end exactly where the file does: offset 1000 and index size 200 need a file of
  // 1200 bytes. The offset is compared with the size before the subtraction, which could otherwise
  // wrap.
  if (h.count != entries_.size() || h.indexSize > kMaxIndexSize || h.indexOffset < kHeaderSize ||
      h.indexOffset > size || size - h.indexOffset != h.indexSize)
    return reject("is damaged");
  std::string index(h.indexSize, '\0');
  if (!ReadAt(fd, index.data(), index.size(), h.indexOffset) || HashBytes(index.data(), index.size()) != h.indexChecksum)
    return reject("is damaged");
  std::vector<Entry> read(entries_.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::uint32_t len = 0, w = 0, hh = 0;
    std::uint8_t ok = 0;
    Entry& r = read[i];
    if (!Get(index, at, len) || len != entries_[i].name.size() || index.size() - at < len) return reject("is damaged");
    if (index.compare(at, len, entries_[i].name) != 0) return reject("is damaged");
    at += len;
    if (!Get(index, at, ok) || !Get(index, at, w) || !Get(index, at, hh) || !Get(index, at, r.offset) ||
        !Get(index, at, r.checksum))
      return reject("is damaged");
    if (ok) {
      // Pixels must lie between the header and the index; a 64 by 32 sprite needs 8192 bytes
      // there. The limits on the sides are tested before this product is used, so huge sides
      // cannot slip through by overflow.
      const std::uint64_t bytes = std::uint64_t{w} * hh * 4;
      if (w < 1 || hh < 1 || w > kMaxSide || hh > kMaxSide || r.offset < kHeaderSize || r.offset > h.indexOffset ||
          h.indexOffset - r.offset < bytes)
        return reject("is damaged");
    }
    // Failures are remembered too, so a file that cannot be rasterised is not tried again while
    // the key stays the same.
    r.state = ok ? State::Stored : State::Failed;
    r.w = static_cast<int>(w);
    r.h = static_cast<int>(hh);
  }
  if (at != index.size()) return reject("is damaged");
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    e.state = read[i].state;
    e.w = read[i].w;
    e.h = read[i].h;
    e.offset = read[i].offset;
    e.checksum = read[i].checksum;
    // The swap releases the memory, which clear() need not do. Rasterise reads the file again if
    // it needs the text.
    std::string().swap(e.text);
  }
  fd_ = fd;
  return true;
}

// Runs without the lock, so the caller must first have claimed the entry by setting it to Working.
bool ArtSource::Rasterise(Entry& e, std::vector<Uint32>& pixels, int& w, int& h) {
  if (e.text.empty()) e.text = ReadText(e.file);
  auto native = SvgNativeSize(e.text);
  SDL_Surface* s = nullptr;
  if (native) {
    const SDL_Point px = SpriteAtlas::RasterSize(*native, rasterScale_);
    // The stream reads straight from e.text without a copy, so the text must stay unchanged until
    // the surface is loaded.
    SDL_RWops* rw = SDL_RWFromConstMem(e.text.data(), static_cast<int>(e.text.size()));
    s = rw ? IMG_LoadSizedSVG_RW(rw, px.x, px.y) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (s && s->format->format != SDL_PIXELFORMAT_RGBA32) {
      SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(s);
      // A failed conversion leaves null here, and the test below rejects it like a failed load.
      s = c;
    }
  }
  if (!s || s->w < 1 || s->h < 1 || s->w > kMaxSide || s->h > kMaxSide) {
    LogWarning("sprites: ", e.file.filename().string(), " skipped: ",
               native ? std::string("cannot rasterise: ") + SDL_GetError() : std::string("no width and height"));
    if (s) SDL_FreeSurface(s);
    return false;
  }
  w = s->w;
  h = s->h;
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Copied row by row because a surface's pitch may be wider than w * 4 bytes.
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                static_cast<const Uint8*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(w) * 4);
  SDL_FreeSurface(s);
  return true;
}

void ArtSource::Work() {
  std::vector<Uint32> pixels;
  for (;;) {
    std::size_t i;
    {
      // An index can be in the queue twice after Want, or its sprite may have been taken by
      // Pixels. Entries that are no longer Pending are dropped here.
      std::lock_guard lock(m_);
      while (!queue_.empty() && entries_[queue_.back()].state != State::Pending) queue_.pop_back();
      if (stop_ || queue_.empty()) return;
      i = queue_.back();
      queue_.pop_back();
      // Claimed under the same lock that found it Pending, so no two threads rasterise one sprite.
      entries_[i].state = State::Working;
    }
    int w = 0, h = 0;
    const bool ok = Rasterise(entries_[i], pixels, w, h);
    Store(i, pixels, w, h, ok);
  }
}

// Records the outcome of a claimed entry and wakes those waiting for it. Space is reserved under
// the lock and written outside it, so writers work side by side: with end_ at 1000, sprites of 400
// and 600 bytes get 1000 and 1400, and end_ becomes 2000.
void ArtSource::Store(std::size_t i, const std::vector<Uint32>& pixels, int w, int h, bool ok) {
  const std::size_t bytes = ok ? pixels.size() * 4 : 0;
  std::uint64_t at = 0;
  {
    std::lock_guard lock(m_);
    at = end_;
    end_ += bytes;
  }
  // A sprite that failed to rasterise has nothing to write and does not spoil the cache. A file
  // opened by OpenCache is read-only, so a sprite rasterised again after damage fails here and is
  // kept in memory.
  const bool written = !ok || (fd_ >= 0 && WriteAt(fd_, pixels.data(), bytes, at));
  Entry& e = entries_[i];
  {
    std::lock_guard lock(m_);
    e.w = w;
    e.h = h;
    e.offset = at;
    e.checksum = ok ? HashBytes(pixels.data(), bytes) : 0;
    if (ok && !written) e.kept = pixels;  // the file failed: memory it is
    if (!written) writeFailed_ = true;
    e.state = ok ? State::Stored : State::Failed;
    if (e.kept.empty()) std::string().swap(e.text);
    --left_;
  }
  cv_.notify_all();
}

void ArtSource::Finish() {
  std::string index;
  {
    std::lock_guard lock(m_);
    for (const Entry& e : entries_) {
      Put(index, static_cast<std::uint32_t>(e.name.size()));
      index += e.name;
      Put(index, static_cast<std::uint8_t>(e.state == State::Stored));
      Put(index, static_cast<std::uint32_t>(e.w));
      Put(index, static_cast<std::uint32_t>(e.h));
      Put(index, e.offset);
      Put(index, e.checksum);
    }
  }
  CacheHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = key_;
  h.count = entries_.size();
  h.indexOffset = end_;
  h.indexSize = index.size();
  h.indexChecksum = HashBytes(index.data(), index.size());
  // One failed write means a hole in the pixels, so such a file is never published.
  bool done = !tempFile_.empty() && !writeFailed_;
  if (done) {
    // The index and header, made durable before the rename: a crash leaves the old cache or the new.
    done = WriteAt(fd_, index.data(), index.size(), end_) && WriteAt(fd_, &h, sizeof h, 0) && ::fsync(fd_) == 0 &&
           ::rename(tempFile_.c_str(), cacheFile_.c_str()) == 0;
    if (done) SyncFolder(cacheFolder_);
    else LogWarning("sprites: cannot write the sprite cache ", cacheFile_.string(), ": ", std::strerror(errno));
    if (!done) {
      std::error_code ec;
      // Removing the name does not end the use of the file: fd_ stays open and ReadStored goes on
      // reading from it.
      fs::remove(tempFile_, ec);
    }
  }
  std::lock_guard lock(m_);
  tempFile_.clear();
  // Set whether or not a cache was written, since each sprite has its result either way.
  settled_ = true;
  settledAt_ = MillisecondsSinceStart();
  if (done)
    Log("sprites: ", entries_.size(), " sprites rasterised and kept in the sprite cache (",
        static_cast<int>(end_ >> 20), " MB) ", static_cast<int>(settledAt_), " ms after start");
}

bool ArtSource::ReadStored(const Entry& e, std::vector<Uint32>& pixels) {
  pixels.resize(static_cast<std::size_t>(e.w) * static_cast<std::size_t>(e.h));
  if (!e.kept.empty()) {
    pixels = e.kept;
    return true;
  }
  return fd_ >= 0 && ReadAt(fd_, pixels.data(), pixels.size() * 4, e.offset) &&
         HashBytes(pixels.data(), pixels.size() * 4) == e.checksum;
}

// Never waits for the list or a sprite: until the size is known it returns false and leaves w and
// h alone.
bool ArtSource::StoredSize(int sprite, int& w, int& h) const {
  std::lock_guard lock(m_);
  if (!listed_ || sprite < 0 || static_cast<std::size_t>(sprite) >= entries_.size()) return false;
  const Entry& e = entries_[static_cast<std::size_t>(sprite)];
  if (e.state != State::Stored) return false;
  w = e.w;
  h = e.h;
  return true;
}

// Moves sprites forward by pushing them again on the end Work takes from: 2, 1, 0 with sprite 2
// wanted becomes 2, 1, 0, 2. The last one asked for goes first. No wake-up is needed, as workers
// never wait for the queue.
void ArtSource::Want(const std::vector<int>& sprites) {
  std::lock_guard lock(m_);
  for (int i : sprites)
    if (i >= 0 && static_cast<std::size_t>(i) < entries_.size() && entries_[static_cast<std::size_t>(i)].state == State::Pending)
      queue_.push_back(static_cast<std::size_t>(i));
}

void ArtSource::Preload(const std::vector<int>& sprites) {
  std::unique_lock lock(m_);
  cv_.wait(lock, [this] { return listed_; });
  for (int i : sprites) {
    if (i < 0 || static_cast<std::size_t>(i) >= entries_.size()) continue;
    Entry& e = entries_[static_cast<std::size_t>(i)];
    // Only sprites already in the file are read ahead; pending ones are skipped rather than waited
    // for.
    if (e.state != State::Stored || !e.preloaded.empty() || !e.kept.empty()) continue;
    lock.unlock();
    std::vector<Uint32> pixels;
    const bool read = ReadStored(e, pixels);  // a stored entry's place and size never change
    lock.lock();
    // Checked again because the lock was released for the read. A failed read is dropped silently;
    // Pixels will meet the damage and deal with it.
    if (read && e.state == State::Stored && e.preloaded.empty()) e.preloaded = std::move(pixels);
  }
}

bool ArtSource::Pixels(int sprite, std::vector<Uint32>& pixels, int& w, int& h) {
  std::unique_lock lock(m_);
  cv_.wait(lock, [this] { return listed_; });
  if (sprite < 0 || static_cast<std::size_t>(sprite) >= entries_.size()) return false;
  const auto i = static_cast<std::size_t>(sprite);
  Entry& e = entries_[i];
  for (;;) {
    switch (e.state) {
      case State::Failed:
        return false;
      case State::Working:
        // Any change wakes this, not just this sprite's, so the loop looks at the state again.
        cv_.wait(lock);
        continue;
      case State::Pending: {
        // The caller takes the sprite itself rather than wait for its turn in the queue; Run waits
        // for it through left_ before it calls Finish.
        e.state = State::Working;
        lock.unlock();
        const bool ok = Rasterise(e, pixels, w, h);
        Store(i, pixels, w, h, ok);
        return ok;
      }
      case State::Stored: {
        w = e.w;
        h = e.h;
        if (!e.preloaded.empty()) {
          pixels.swap(e.preloaded);
          // The swap left the caller's old buffer in the entry; this frees it. A preloaded copy
          // serves one call, and the next reads the file.
          std::vector<Uint32>().swap(e.preloaded);
          return true;
        }
        lock.unlock();
        if (ReadStored(e, pixels)) return true;
        // Damaged on disk since it was checked: this sprite is rasterised again, the file is
        // dropped so the next start builds a new one.
        LogWarning("sprites: a sprite in the sprite cache is damaged; the cache will be built again");
        std::error_code ec;
        // fromCache() locks m_ itself, so it must be called while this thread does not hold the
        // lock.
        if (!cacheFile_.empty() && fromCache()) fs::remove(cacheFile_, ec);
        lock.lock();
        // Several threads may find the same damage. Only the first resets the entry and raises
        // left_, which balances the single decrement in Store.
        if (e.state == State::Stored) {
          e.state = State::Pending;
          ++left_;
        }
        continue;
      }
    }
  }
}

}  // namespace eng::sdl
