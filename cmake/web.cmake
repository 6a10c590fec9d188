# The browser build (Debian's emscripten, through its toolchain file; see
# setup.sh --web): the program as qvu.js and qvu.wasm, the site around them
# in qvu-VERSION-web/ and its zip. The program ends by throwing
# (ProgramExit), hence -fexceptions, and it waits for keys in a promise,
# hence ASYNCIFY (on the frames that web/suspend_frames.py lists).
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
# Optimised for size: the site is fetched at each visit (goal: 150 KB
# gzipped), and a screen's work is far below a frame either way.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
# Debian's emscripten finds its node modules (acorn) only on NODE_PATH when
# node is not Debian's own: set for every compile and link, so that a
# rebuild from any shell works.
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
include(header_libraries)

# The site's folder (cmake/web_site.cmake makes it), which the tests serve.
set(QVU_SITE_NAME qvu-${PROJECT_VERSION}-web)
set(QVU_SITE_DIR ${CMAKE_BINARY_DIR}/${QVU_SITE_NAME})
# The same site on the checked program (ASYNCIFY's asserts), for the tests.
set(QVU_CHECKED_SITE_DIR ${CMAKE_BINARY_DIR}/checked-site)

# The glyphs are made from the font with FreeType's Python binding, which
# Debian installs for its own python3.
find_program(QVU_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QVU_PYTHON python3 REQUIRED)
execute_process(COMMAND ${QVU_PYTHON} -c "import freetype" RESULT_VARIABLE no_freetype
  OUTPUT_QUIET ERROR_QUIET)
if(no_freetype)
  message(FATAL_ERROR "${QVU_PYTHON} has no freetype module (Debian's python3-freetype)")
endif()
find_file(QVU_GLYPH_FONT Px_IBM_VGA9.ttf PATHS /usr/share/fonts/pc REQUIRED NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)

# GoogleTest from Debian's sources, before the warnings, which are ours; no
# threads in node's wasm.
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The wasm tests in node: real files through node's (NODERAWFS). Debian's
  # emscripten runtime calls fetch() where node has one; node 18 and later do.
  find_program(QVU_NODE NAMES node nodejs REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QVU_NODE} --no-experimental-fetch)
endif()
