#pragma once
// libcurl as the web client uses it. On the desktop it is opened on the first request (dlopen of
// libcurl.so.4), so a program that never sends one (the headless runner, the simulator) does not
// load it nor the thirty-odd libraries it depends on. Where it is linked in (Android) the table
// points at the linked functions.
#include <string>

namespace eng {

struct CurlApi;  // engine/CurlApi.h: the functions, with libcurl's own signatures

class CurlLibrary {
 public:
  // The process's libcurl, opened on the first call (from any thread); a failure is logged once.
  static const CurlLibrary& Process();
  // Opens libcurl from `file` and initialises it; check ok(). Tests use it with a missing file.
  explicit CurlLibrary(const std::string& file);
  ~CurlLibrary();
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  bool ok() const { return api_ != nullptr; }
  // Why it could not be opened (empty when ok).
  const std::string& error() const { return error_; }
  // The functions; only when ok().
  const CurlApi& api() const { return *api_; }

 private:
  CurlApi* api_ = nullptr;
  std::string error_;
};

}  // namespace eng
