/*
 * Runs HTTP requests on one libcurl multi handle without blocking the caller. Send checks the
 * address, opens libcurl if needed, and either adds a transfer or queues a ready-made failure, so
 * a callback never runs inside Send. Poll lets libcurl work, turns ended transfers and queued
 * failures into one batch, and only then runs the callbacks. A transfer must go through Release
 * before it leaves the map, because libcurl still points into it.
 */
#include "engine/Web.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>

#include "engine/CurlApi.h"
#include "engine/CurlLibrary.h"
#include "engine/Log.h"

namespace eng {

namespace {

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The URL without anything that would show a secret carried in its query.
std::string ForLog(const std::string& url) {
  // Cuts at the first ? or #, so "/score?key=1" is logged as "/score".
  auto q = url.find_first_of("?#");
  return q == std::string::npos ? url : url.substr(0, q);
}

}  // namespace

struct WebClient::Impl {
  // One request under way. libcurl keeps raw pointers to this object, its header list and errbuf,
  // so it sits behind a unique_ptr and must not move or die before Release has cleaned up the easy
  // handle.
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::function<void(const WebResult&)> done;
    std::string body;
    std::size_t maxBody = 0;
    // Set by OnData. libcurl reports that abort only as a write error, so Poll needs this flag to
    // name the real reason.
    bool tooLarge = false;
    char errbuf[CURL_ERROR_SIZE]{};
  };
  struct Refused {
    WebRequestId id;
    WebResult result;
    std::function<void(const WebResult&)> done;
  };

  // libcurl is opened on the first request that may be sent, not before.
  const CurlLibrary* library = nullptr;
  // Set in Open together with multi; null until then, so use it only where a transfer or the multi
  // handle exists.
  const CurlApi* curl = nullptr;
  CURLM* multi = nullptr;
  std::map<WebRequestId, std::unique_ptr<Transfer>> transfers;
  std::vector<Refused> refused;
  WebRequestId lastId = 0;
  // Finished requests whose callbacks are being run; Cancel() from a callback removes one.
  std::vector<WebRequestId> delivering;

  // libcurl delivers a body in pieces, so this can run many times for one answer. The size is
  // tested before the append: with a limit of 10 and 8 bytes held, a piece of 2 fits and a piece
  // of 3 aborts.
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->maxBody) {
      t->tooLarge = true;
      return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
  }

  // The library and the multi handle, on first use; the reason when there is no libcurl.
  std::string Open() {
    // A library given to the constructor is kept; only without one is the process's own looked up.
    if (!library) library = &CurlLibrary::Process();
    if (!library->ok()) return "no web requests: " + library->error();
    // A failed multi_init leaves multi null, so the next Send tries again.
    if (!multi) {
      curl = &library->api();
      multi = curl->multi_init();
      if (!multi) return "no web requests: libcurl gave no multi handle";
    }
    return {};
  }

  // The easy handle leaves the multi handle before its cleanup, and the headers go last because
  // the easy handle refers to them. Both pointers are nulled, so a second call does nothing.
  void Release(Transfer& t) {
    if (t.easy) {
      curl->multi_remove_handle(multi, t.easy);
      curl->easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) {
      curl->slist_free_all(t.headers);
      t.headers = nullptr;
    }
  }
};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {}

// Only the address is kept: the library must outlive this client.
WebClient::WebClient(const CurlLibrary& library) : impl_(std::make_unique<Impl>()) { impl_->library = &library; }

// Requests still pending end here without their callbacks. The multi handle is cleaned up last,
// once no easy handle is attached to it.
WebClient::~WebClient() {
  for (auto& [id, t] : impl_->transfers) impl_->Release(*t);
  impl_->transfers.clear();
  if (impl_->multi) impl_->curl->multi_cleanup(impl_->multi);
}

namespace {

// An exact match on a lower-case name without brackets; SplitUrl delivers the host in that form.
bool IsLoopbackHost(const std::string& lowerHost) {
  return lowerHost == "127.0.0.1" || lowerHost == "::1" || lowerHost == "localhost";
}

// Scheme and host of an address, both in lower case; false if the address is not well formed.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host) {
  // Refuses spaces, control characters and DEL. Without the cast, bytes from 0x80 up would be
  // negative where char is signed, and be refused too.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  const auto sep = url.find("://");
  if (sep == std::string::npos) return false;
  scheme = Lower(url.substr(0, sep));
  const std::size_t start = sep + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  const std::string authority = url.substr(start, end - start);
  // User names in the address only serve to disguise the host.
  if (authority.empty() || authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos)
    return false;
  // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:80" gives "::1", while
  // "localhost:80" is cut at its first colon. After the bracket only a port may follow.
  if (authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(1, close - 1);
    std::string rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  host = Lower(host);
  return !host.empty();
}

}  // namespace

bool WebClient::IsAllowedUrl(const std::string& url) {
  std::string scheme, host;
  if (!SplitUrl(url, scheme, host)) return false;
  if (scheme == "https") return true;
  return scheme == "http" && IsLoopbackHost(host);
}

// Returns an id in every case; a failure reaches the caller only through `done`, from a later
// Poll.
WebRequestId WebClient::Send(WebRequest request, std::function<void(const WebResult&)> done) {
  Impl& im = *impl_;
  const WebRequestId id = ++im.lastId;
  if (!IsAllowedUrl(request.url)) {
    WebResult r;
    r.error = "refused address (https only, or http on a loopback host)";
    LogWarning("Web: refused request to ", ForLog(request.url));
    im.refused.push_back({id, std::move(r), std::move(done)});
    return id;
  }
  if (std::string why = im.Open(); !why.empty()) {
    WebResult r;
    r.error = std::move(why);
    LogWarning("Web: request to ", ForLog(request.url), " not sent: ", r.error);
    im.refused.push_back({id, std::move(r), std::move(done)});
    return id;
  }

  const CurlApi& curl = *im.curl;
  auto t = std::make_unique<Impl::Transfer>();
  t->done = std::move(done);
  t->maxBody = request.maxBodyBytes;
  CURL* e = curl.easy_init();
  if (!e) {
    WebResult r;
    r.error = "libcurl gave no transfer handle";
    LogWarning("Web: request to ", ForLog(request.url), " not sent: ", r.error);
    // The callback was moved into the transfer above, so it is taken back from there.
    im.refused.push_back({id, std::move(r), std::move(t->done)});
    return id;
  }
  t->easy = e;
  // libcurl copies string options such as this one, so `request` may end with this call.
  curl.easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // a redirect could lead off the allowed hosts
  {
    std::string scheme, host;
    // A proxy from the environment must not see (or break) requests to this machine.
    if (SplitUrl(request.url, scheme, host) && IsLoopbackHost(host)) curl.easy_setopt(e, CURLOPT_NOPROXY, "*");
  }
  curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // libcurl reads 0 as "no limit" here, and as its own default for the connect time, so both are
  // held to at least 1 ms. 15 s becomes 15000.
  curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0.001, request.timeoutSeconds) * 1000));
  curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max(0.001, request.connectTimeoutSeconds) * 1000));
  // Fails early when the server announces a larger size; OnData holds the bytes that really arrive
  // to the same limit.
  curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnData);
  curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  curl.easy_setopt(e, CURLOPT_PRIVATE, t.get());

  const std::string method = request.method.empty() ? "GET" : request.method;
  if (method == "GET") {
    curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "POST") {
    // The size must come first: COPYPOSTFIELDS copies that many bytes at once, and without it
    // would stop at the first zero byte.
    curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl.easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  } else {
    curl.easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!request.body.empty()) {
      curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl.easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
  }

  for (const auto& [name, value] : request.headers) {
    // A line break in a header would let a value inject further headers.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      LogWarning("Web: dropped malformed header \"", name, "\"");
      continue;
    }
    t->headers = curl.slist_append(t->headers, (name + ": " + value).c_str());
  }
  // A header with nothing after the colon removes libcurl's own. Otherwise it may hold a larger
  // body back while it waits for the server's "100 Continue".
  if (!request.body.empty()) t->headers = curl.slist_append(t->headers, "Expect:");
  curl.easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

  // This only queues the transfer; data moves when Poll calls multi_perform.
  curl.multi_add_handle(im.multi, e);
  im.transfers.emplace(id, std::move(t));
  return id;
}

// An id can be in flight, refused and waiting, or in the batch Poll is delivering, so all three
// places are searched. An unknown id changes nothing.
void WebClient::Cancel(WebRequestId id) {
  Impl& im = *impl_;
  auto it = im.transfers.find(id);
  if (it != im.transfers.end()) {
    im.Release(*it->second);
    im.transfers.erase(it);
  }
  std::erase_if(im.refused, [id](const Impl::Refused& r) { return r.id == id; });
  std::erase(im.delivering, id);
}

void WebClient::Poll() {
  Impl& im = *impl_;
  // Callbacks may send or cancel requests: gather the finished ones first, then call them.
  struct Finished {
    WebRequestId id;
    std::function<void(const WebResult&)> done;
    WebResult result;
  };
  std::vector<Finished> finished;
  for (auto& r : im.refused) finished.push_back({r.id, std::move(r.done), std::move(r.result)});
  // Emptied before any callback runs, so a request refused inside a callback waits for the next
  // Poll.
  im.refused.clear();

  if (!im.transfers.empty()) {
    const CurlApi& curl = *im.curl;
    int running = 0;
    curl.multi_perform(im.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(im.multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // The message belongs to libcurl and is invalid once its handle is removed, so handle and
      // code are copied out before Release.
      CURL* e = msg->easy_handle;
      const CURLcode code = msg->data.result;
      auto it = std::find_if(im.transfers.begin(), im.transfers.end(),
                             [e](const auto& kv) { return kv.second->easy == e; });
      if (it == im.transfers.end()) continue;
      Impl::Transfer& t = *it->second;
      WebResult r;
      curl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
      // The size test comes first, or OnData's abort would be reported as a write error. A 404 is
      // no transport error: it takes the last branch and keeps its body.
      if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "answer larger than " + std::to_string(t.maxBody) + " bytes";
      } else if (code != CURLE_OK) {
        r.error = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl.easy_strerror(code));
        if (code == CURLE_OPERATION_TIMEDOUT) r.error = "time-out: " + r.error;
      } else {
        r.body = std::move(t.body);
      }
      Finished f{it->first, std::move(t.done), std::move(r)};
      im.Release(t);
      im.transfers.erase(it);
      finished.push_back(std::move(f));
    }
  }
  // The whole batch is listed before the first callback. If A and B are finished and A's callback
  // cancels B, B's id is gone from the list and B is skipped.
  for (const auto& f : finished) im.delivering.push_back(f.id);
  for (auto& f : finished) {
    auto pos = std::find(im.delivering.begin(), im.delivering.end(), f.id);
    if (pos == im.delivering.end()) continue;  // cancelled by an earlier callback
    // Erased before the call, since the callback may change the list and make `pos` invalid.
    im.delivering.erase(pos);
    if (f.done) f.done(f.result);
  }
}

int WebClient::PendingCount() const {
  return static_cast<int>(impl_->transfers.size() + impl_->refused.size());
}

bool WebClient::WaitAll(double timeoutSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    // Polls before looking at the clock, so even a limit of 0 gives one round.
    Poll();
    if (PendingCount() == 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    // Only requests refused by a callback, without any transfer: the next Poll delivers them.
    if (!impl_->multi) continue;
    // Sleeps until a socket is ready, at most 10 ms, so the loop does not spin.
    impl_->curl->multi_poll(impl_->multi, nullptr, 0, 10, nullptr);
  }
}

}  // namespace eng
