# The language, the build type, the warnings and the sanitizers.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

option(QVU_WERROR "Treat warnings as errors" OFF)
option(QVU_SANITIZE "Build with AddressSanitizer and UBSan" OFF)

add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
if(QVU_WERROR)
  add_compile_options(-Werror)
  # GCC 12's libstdc++ gives false -Wrestrict warnings on string
  # concatenation in optimised builds (GCC bug 105329): keep them warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-error=restrict)
  endif()
endif()
if(QVU_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Linux built as the other POSIX systems are: without the Linux-only calls
# and with select() for the terminal, so that the portable paths run here.
option(QVU_PORTABLE_POSIX "Build without the Linux-only calls, as for macOS and the BSDs" OFF)
if(QVU_PORTABLE_POSIX)
  add_compile_definitions(QVU_PORTABLE_POSIX=1)
endif()
