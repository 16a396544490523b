#pragma once
// Validates level files with the strict level parser: one line per file, "<file>: ok" or
// "<file>: <member>: <reason>". The result is 0 only when every file is valid.
#include <filesystem>
#include <ostream>
#include <vector>

int CheckLevelFiles(const std::vector<std::filesystem::path>& paths, std::ostream& out);
