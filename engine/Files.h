#pragma once
// Reading a file named from outside (a command line, a settings folder): only a regular file, and
// only up to a size, so a device, a FIFO or a folder given by mistake is refused instead of
// hanging the game or filling its memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace eng {

struct FileText {
  std::optional<std::string> text;  // the whole file; nullopt when refused
  std::string error;                // why it was refused ("not a regular file", ...)
};

FileText ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// Writes all of `data` to an open descriptor, going on after interrupted and short writes.
bool WriteAll(int fd, const std::string& data);

}  // namespace eng
