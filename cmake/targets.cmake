# The two programs: qvu (the screens) and qvu-cli (the verbs).
include(GNUInstallDirs)
# The top of the program, which the tests and the screen pictures run too.
add_library(qvu_program STATIC src/program.cpp)
target_link_libraries(qvu_program PUBLIC qvu_sites)
if(WIN32)
  # Windows has no exec, and its process start dwarfs the parser's set-up:
  # the verbs run inside qvu.exe, on the console's backend.
  add_executable(qvu src/main.cpp src/run_verbs_here.cpp)
  target_link_libraries(qvu PRIVATE qvu_program qvu_cli qvu_platform_console)
  # Its icon, version and manifest, compiled by windres.
  enable_language(RC)
  set(QVU_RESOURCES ${CMAKE_SOURCE_DIR}/src/resources)
  set(QVU_MANIFEST ${CMAKE_BINARY_DIR}/qvu.manifest)
  set(QVU_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  string(REPLACE "." "," QVU_VERSION_COMMAS ${QVU_VERSION_QUAD})
  configure_file(${QVU_RESOURCES}/qvu.manifest ${QVU_MANIFEST} @ONLY)
  configure_file(${QVU_RESOURCES}/qvu.rc.in ${CMAKE_BINARY_DIR}/qvu.rc @ONLY)
  target_sources(qvu PRIVATE ${CMAKE_BINARY_DIR}/qvu.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/qvu.rc PROPERTIES
    OBJECT_DEPENDS "${QVU_RESOURCES}/qvu.ico;${QVU_MANIFEST}")
  set_target_properties(qvu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  return()
endif()
if(EMSCRIPTEN)
  # The page's program: the screens alone, and the samples the page asks for;
  # its objects apart, as the site links them more than once
  # (cmake/web_site.cmake).
  add_library(qvu_page OBJECT src/main.cpp src/run_verbs_web.cpp src/page_samples.cpp src/page_backups.cpp)
  target_link_libraries(qvu_page PUBLIC qvu_program qvu_samples qvu_platform_web)
  add_executable(qvu $<TARGET_OBJECTS:qvu_page>)
  target_link_libraries(qvu PRIVATE qvu_page)
  return()
endif()
add_executable(qvu src/main.cpp src/run_verbs_exec.cpp)
target_link_libraries(qvu PRIVATE qvu_program qvu_platform_terminal)
# The verbs run in a program of their own, qvu-cli, which qvu execs: the
# command line's parser sets up the standard streams at every start of a
# program that holds it, which would slow down every start of the screens.
# Installed in the helper folder; in a build tree it stands beside qvu.
add_executable(qvu-cli src/cli/main.cpp)
target_link_libraries(qvu-cli PRIVATE qvu_cli)
set_target_properties(qvu qvu-cli PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(qvu qvu-cli)
file(RELATIVE_PATH qvu_helper_folder ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/qvu)
target_compile_definitions(qvu PRIVATE QVU_HELPER_FOLDER="${qvu_helper_folder}")
