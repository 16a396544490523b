# Installs the build into a fresh prefix and runs the installed programs from another folder:
# they must find their data under the prefix, not in the source tree.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P InstallTest.cmake
if(NOT BUILD_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "InstallTest: BUILD_DIR and WORK_DIR are required")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()

foreach(f bin/burstwood bin/burstwood-run bin/burstwood-levelstore
          share/burstwood/templates share/burstwood/Levels/Level_1.json share/burstwood/art
          share/applications/org.burstwood.Burstwood.desktop
          share/metainfo/org.burstwood.Burstwood.metainfo.xml
          share/icons/hicolor/scalable/apps/org.burstwood.Burstwood.svg
          share/icons/hicolor/256x256/apps/org.burstwood.Burstwood.png)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# A level that exists only in the installed data: the installed runner can play it only if it
# reads that folder.
file(READ "${prefix}/share/burstwood/Levels/Level_1.json" level)
file(WRITE "${prefix}/share/burstwood/Levels/Level_907.json" "${level}")
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
execute_process(COMMAND "${prefix}/bin/burstwood-run" --level 907 --policy greedy --data-dir "${WORK_DIR}/data-run"
                WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\"finished\":true")
  message(FATAL_ERROR "the installed runner did not play a level of the installed data (exit ${rc}):\n${out}\n${err}")
endif()

execute_process(COMMAND "${prefix}/bin/burstwood" --headless --frames 60 --data-dir "${WORK_DIR}/data-game"
                WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "60 frames")
  message(FATAL_ERROR "the installed game did not run headless (exit ${rc}):\n${out}\n${err}")
endif()
if(err MATCHES "no sorting layers|cannot open|no templates")
  message(FATAL_ERROR "the installed game missed some of its data:\n${err}")
endif()

find_program(appstreamcli appstreamcli)
if(appstreamcli)
  execute_process(COMMAND ${appstreamcli} validate --no-net
                          "${prefix}/share/metainfo/org.burstwood.Burstwood.metainfo.xml"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "AppStream metadata does not validate:\n${out}")
  endif()
endif()
find_program(desktop_validate desktop-file-validate)
if(desktop_validate)
  execute_process(COMMAND ${desktop_validate} "${prefix}/share/applications/org.burstwood.Burstwood.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the desktop entry does not validate:\n${out}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
