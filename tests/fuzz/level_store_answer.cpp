// What the level store answers a level download is outside input: the game must take a level
// from it only when the answer is a success with a level it can play, never crash on it, and
// what it takes must write and read back to the same record.
//   input: 2 bytes of status, 1 byte of flags (bit 0: a transport error), the body
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/LevelData.h"
#include "core/LevelLimits.h"
#include "engine/Log.h"
#include "engine/Web.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    eng::SetLogSink([](eng::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  if (size < 3) return 0;
  eng::WebResult result;
  result.status = (data[0] << 8 | data[1]) % 600;
  if (data[2] & 1) result.error = "timed out";
  result.body.assign(reinterpret_cast<const char*>(data + 3), size - 3);
  auto level = ReadDownloadedLevel(result, 7);
  if (!level) return 0;
  if (!result.ok()) std::abort();  // a failed download is never taken
  if (CheckPlayable(*level)) std::abort();
  const std::string written = WriteLevelData(*level);
  auto again = ParsePlayableLevel(written, "fuzz-again");
  if (!again || !(*again == *level)) std::abort();
  return 0;
}
