/*
 * Fills the table of libcurl functions, by name from a library opened at run time or, without
 * BURSTWOOD_CURL_DLOPEN, from the linked functions. The constructor then runs global_init through
 * that table; a failure on the way leaves api_ null and the reason in error_. Process() shares one
 * instance, built on first use and never destroyed.
 */
#include "engine/CurlLibrary.h"

#ifdef BURSTWOOD_CURL_DLOPEN
#include <dlfcn.h>
#endif

#include <type_traits>

#include "engine/CurlApi.h"
#include "engine/Log.h"

namespace eng {

namespace {

#ifdef BURSTWOOD_CURL_DLOPEN
constexpr const char* kCurlFile = "libcurl.so.4";

// Every function, or nullptr and the first missing name in `error`.
CurlApi* Bind(void* handle, std::string& error) {
  auto* api = new CurlApi;
  bool ok = true;
  // After the first missing name no more lookups are made, so `error` keeps that name; the
  // remaining slots become null and the table is deleted below instead of being returned
  // incomplete.
  auto bind = [&](auto& slot, const char* name) {
    void* symbol = ok ? dlsym(handle, name) : nullptr;
    if (ok && !symbol) {
      ok = false;
      error = std::string("no ") + name + " in " + kCurlFile;
    }
    // decltype(slot) is a reference type; stripping the reference gives the function pointer type
    // to cast to.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
  };
  bind(api->global_init, "curl_global_init");
  bind(api->multi_init, "curl_multi_init");
  bind(api->multi_cleanup, "curl_multi_cleanup");
  bind(api->multi_add_handle, "curl_multi_add_handle");
  bind(api->multi_remove_handle, "curl_multi_remove_handle");
  bind(api->multi_perform, "curl_multi_perform");
  bind(api->multi_info_read, "curl_multi_info_read");
  bind(api->multi_poll, "curl_multi_poll");
  bind(api->easy_init, "curl_easy_init");
  bind(api->easy_cleanup, "curl_easy_cleanup");
  bind(api->easy_setopt, "curl_easy_setopt");
  bind(api->easy_getinfo, "curl_easy_getinfo");
  bind(api->easy_strerror, "curl_easy_strerror");
  bind(api->slist_append, "curl_slist_append");
  bind(api->slist_free_all, "curl_slist_free_all");
  if (ok) return api;
  delete api;
  return nullptr;
}
#else
constexpr const char* kCurlFile = "libcurl (linked)";
#endif

}  // namespace

CurlLibrary::CurlLibrary([[maybe_unused]] const std::string& file) {
#ifdef BURSTWOOD_CURL_DLOPEN
  // Never closed: libcurl keeps global state (and TLS back-end handlers) to the end of the process.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error_ = "cannot open " + file + ": " + (why ? why : "unknown reason");
    return;
  }
  api_ = Bind(handle, error_);
  if (!api_) return;
#else
  api_ = new CurlApi{&curl_global_init,    &curl_multi_init,         &curl_multi_cleanup, &curl_multi_add_handle,
                     &curl_multi_remove_handle, &curl_multi_perform, &curl_multi_info_read, &curl_multi_poll,
                     &curl_easy_init,      &curl_easy_cleanup,       &curl_easy_setopt,   &curl_easy_getinfo,
                     &curl_easy_strerror,  &curl_slist_append,       &curl_slist_free_all};
#endif
  if (const CURLcode code = api_->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    // The message is built through the table, so this must come before the delete. Nulling api_
    // afterwards makes ok() false and keeps the destructor from deleting it again.
    error_ = std::string("libcurl did not start: ") + api_->easy_strerror(code);
    delete api_;
    api_ = nullptr;
  }
}

CurlLibrary::~CurlLibrary() { delete api_; }

const CurlLibrary& CurlLibrary::Process() {
  // Lives to the end of the process: transfers may still be cleaned up by late destructors.
  static const CurlLibrary* const curl = [] {
    // Initialisation of a local static runs once even with several threads calling. A failed
    // instance is kept too, so opening is not tried again.
    auto* c = new CurlLibrary(kCurlFile);
    if (!c->ok()) LogError("Web: no web requests: ", c->error());
    return c;
  }();
  return *curl;
}

}  // namespace eng
