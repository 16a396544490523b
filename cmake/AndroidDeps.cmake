# The libraries the game links, for an Android build (the NDK's CMake through Gradle). They are
# not Debian packages for Android, so they come as source trees (or, for libcurl, per-ABI builds)
# under one folder, BURSTWOOD_ANDROID_DEPS; the README gives the commands that fetch and build them.
# Each is turned into the same target name the desktop build gets from pkg-config or find_package.
set(BURSTWOOD_ANDROID_DEPS "" CACHE PATH "Folder with SDL, SDL_image, SDL_mixer, SDL_ttf, json, tweeny, cpp-httplib, curl-<abi>")
if(NOT IS_DIRECTORY "${BURSTWOOD_ANDROID_DEPS}/SDL")
  message(FATAL_ERROR "Android build: BURSTWOOD_ANDROID_DEPS (${BURSTWOOD_ANDROID_DEPS}) has no SDL source tree; see the README")
endif()
set(deps "${BURSTWOOD_ANDROID_DEPS}")

# SDL2 and its image (SVG through its built-in reader), mixer (Ogg Vorbis through stb) and ttf
# (FreeType from its own external/ folder) libraries, as shared libraries SDL's activity loads.
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
add_subdirectory(${deps}/SDL ${CMAKE_BINARY_DIR}/deps/SDL)
set(SDL2IMAGE_SVG ON CACHE BOOL "" FORCE)
set(SDL2IMAGE_VENDORED OFF CACHE BOOL "" FORCE)
add_subdirectory(${deps}/SDL_image ${CMAKE_BINARY_DIR}/deps/SDL_image)
set(SDL2MIXER_VORBIS STB CACHE STRING "" FORCE)
set(SDL2MIXER_OPUS OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_FLAC OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_MOD OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_MIDI OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_MP3 OFF CACHE BOOL "" FORCE)
add_subdirectory(${deps}/SDL_mixer ${CMAKE_BINARY_DIR}/deps/SDL_mixer)
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)
add_subdirectory(${deps}/SDL_ttf ${CMAKE_BINARY_DIR}/deps/SDL_ttf)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_LINK_LIBRARIES
                      "SDL2::SDL2;SDL2_image::SDL2_image;SDL2_mixer::SDL2_mixer;SDL2_ttf::SDL2_ttf")

# Header-only libraries.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${deps}/json/include")
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${deps}/cpp-httplib")
include_directories(SYSTEM "${deps}/tweeny/include")

# libcurl built for this ABI (with mbedTLS) into curl-<abi>/.
set(curl_dir "${deps}/curl-${ANDROID_ABI}")
add_library(CURL::libcurl STATIC IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES
                      IMPORTED_LOCATION "${curl_dir}/lib/libcurl.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${curl_dir}/include"
                      INTERFACE_LINK_LIBRARIES "${curl_dir}/lib/libmbedtls.a;${curl_dir}/lib/libmbedx509.a;${curl_dir}/lib/libmbedcrypto.a;z")
find_package(Threads REQUIRED)
