// The stored save record may be damaged: reading it must never crash, always give a usable record,
// and a record written back must read as stored.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/DataSaveModule.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    eng::SetLogSink([](eng::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SaveRecordRead read = ReadDataSave(text);
  const DataSaveModule& r = read.record;
  if (r.heartCount < 0 || r.heartCount > kMaxHeartCount || r.levelMax < 1 ||
      r.listLevelStars.size() < static_cast<std::size_t>(kLevelStarSlots))
    std::abort();
  for (int s : r.listLevelStars)
    if (s < 0 || s > 3) std::abort();
  SaveRecordRead again = ReadDataSave(WriteDataSave(r));
  if (again.status != SaveRecordStatus::Ok || !(again.record == r)) std::abort();
  return 0;
}
