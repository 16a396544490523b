#pragma once
// Where the game's authored data lies. An installed game finds it beside its program
// (<prefix>/bin/burstwood -> <prefix>/share/burstwood), a built one in the source tree.
#include <filesystem>

namespace eng {

// The assets folder this program uses when no folder is given: the installed one next to the
// program when it holds the game's data, else the build's own folder.
std::filesystem::path DefaultAssetsDir();

// The installed assets folder for a program at `program` (a path to the executable), or empty when
// there is none there. Split out so it can be checked without installing.
std::filesystem::path InstalledAssetsDir(const std::filesystem::path& program);

// The player's data folder the platform prescribes (Android's internal storage), or empty where the
// program chooses (the XDG folders on the desktop).
std::filesystem::path PlatformDataDir();

}  // namespace eng
