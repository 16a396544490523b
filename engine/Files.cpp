#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

FileText ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  // Opened without blocking (a FIFO would wait for a writer), then looked at through the open
  // descriptor, so what is read is what was checked.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, std::strerror(errno)};
  struct stat st {};
  FileText out;
  if (::fstat(fd, &st) != 0) {
    out.error = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    out.error = "a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    out.error = "not a regular file";
  } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    out.error = "larger than " + std::to_string(maxBytes) + " bytes";
  } else {
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.error = std::strerror(errno);
        break;
      }
      if (n == 0) {
        out.text = std::move(text);
        break;
      }
      // A file that grows while it is read is still held to the cap.
      if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
        out.error = "larger than " + std::to_string(maxBytes) + " bytes";
        break;
      }
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace eng
