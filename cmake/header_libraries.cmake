# Debian's CMake packages of CLI11 and nlohmann-json name /usr/include, whose
# system headers break a cross build (mingw-w64, emscripten): a folder that
# holds only the two libraries.
set(headers ${CMAKE_BINARY_DIR}/header-libraries)
file(MAKE_DIRECTORY ${headers})
foreach(library CLI nlohmann)
  file(CREATE_LINK /usr/include/${library} ${headers}/${library} SYMBOLIC)
endforeach()
add_library(qvu_header_libraries INTERFACE)
target_include_directories(qvu_header_libraries SYSTEM INTERFACE ${headers})
add_library(CLI11::CLI11 ALIAS qvu_header_libraries)
add_library(nlohmann_json::nlohmann_json ALIAS qvu_header_libraries)
