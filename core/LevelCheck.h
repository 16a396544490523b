#pragma once
// Validates level files with the strict level parser: one line per file, "<file>: ok",
// "<file>: <member>: <reason>", or, for a valid file using kinds this build has no piece for,
// "<file>: cannot be played in this version, no template for <kinds>". The result is 0 only when
// every file is valid and playable.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct LevelDataModule;

// A further check of a parsed record (the runner plays its set-up): the reason it is refused, or
// empty.
using LevelRecordCheck = std::function<std::string(const LevelDataModule&)>;
// What a level designer should know about a record that passed: warnings, each printed as
// "<file>: warning: <text>" after its "ok" line. Warnings never make the result non-zero.
using LevelNotes = std::function<std::vector<std::string>(const LevelDataModule&)>;

int CheckLevelFiles(const std::vector<std::filesystem::path>& paths, std::ostream& out,
                    const LevelRecordCheck& recordCheck = {}, const LevelNotes& notes = {});
