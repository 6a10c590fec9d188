# The Windows build (with the toolchain cmake/mingw-w64-x86_64.cmake): the
# Win32 API's wide calls, the header-only libraries from a folder of their
# own, and for the tests GoogleTest built with the same compiler and wine to
# run them.

# Windows 7's API and UTF-16 names everywhere.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

include(header_libraries)

# Tests under wine, in a wine prefix of the build's own (made once, here:
# its first start takes seconds). Without WINEDEBUG=-all wine writes hints
# on standard error.
# The tests of console windows get a prefix of their own: the prefix's
# desktop, started by its first program, has windows only when that
# program had an X server.
if(BUILD_TESTING)
  foreach(prefix wine-prefix wine-prefix-window)
    if(NOT EXISTS ${CMAKE_BINARY_DIR}/${prefix}/system.reg)
      message(STATUS "Making the wine prefix ${CMAKE_BINARY_DIR}/${prefix}")
      execute_process(COMMAND env WINEPREFIX=${CMAKE_BINARY_DIR}/${prefix} WINEDEBUG=-all wineboot -i
        OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "wineboot -i failed in ${CMAKE_BINARY_DIR}/${prefix}")
      endif()
    endif()
  endforeach()
  set(QVU_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(QVU_WINE env WINEPREFIX=${QVU_WINE_PREFIX} WINEDEBUG=-all /usr/lib/wine/wine64)
  set(QVU_WINE_WINDOW env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix-window WINEDEBUG=-all
    /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QVU_WINE})

  # GoogleTest from Debian's sources, before the warnings, which are ours.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
