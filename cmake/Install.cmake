# Installs the game like any desktop program: the programs in bin/, the authored data in
# share/burstwood (found by the programs relative to themselves), a desktop entry, icons and
# AppStream metadata; `cpack` turns the same install into a .deb.
include(GNUInstallDirs)

# The programs find their data this way from their own folder, whatever the prefix.
file(RELATIVE_PATH burstwood_assets_from_bin
     "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_DATADIR}/burstwood")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/engine/Paths.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS BURSTWOOD_INSTALLED_ASSETS="${burstwood_assets_from_bin}")

install(TARGETS ${burstwood_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/burstwood)

set(app_id org.burstwood.Burstwood)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/burstwood.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${app_id}.svg)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/burstwood-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${app_id}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME burstwood)
set(CPACK_PACKAGE_VENDOR "The Burstwood studio")
set(CPACK_PACKAGE_CONTACT "The Burstwood studio <support@burstwood.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tap groups of matching blocks to clear the board")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://burstwood.invalid")
# The shared libraries the programs link (SDL2 and its image and ttf libraries, cpp-httplib) are
# found by dpkg-shlibdeps; libcurl is opened at the first web request, SDL_mixer with the audio
# device, and the font is read from its Debian path at run time, so those are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcurl4 | libcurl4t64, libsdl2-mixer-2.0-0")
include(CPack)
