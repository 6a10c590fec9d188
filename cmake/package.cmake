# The Debian package of what install.cmake installs, native (its version
# has no Debian revision): cpack -G DEB in a build folder configured with
# Debian's hardening flags, as ./setup.sh --deb does.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvu)
set(CPACK_PACKAGE_CONTACT "${QVU_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen editor for a strategy game's saved games")
# CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "qvu lists the saved games (*.SAV) of the current directory, shows the\n\
names of a saved game's 49 sites and shows or changes one site's ore,\n\
energy, life support, humans and robots, writing the record back in place.\n\
It is a port of a DOS utility, with the same screens and keys, for any\n\
terminal of 80 x 25 cells or more. A command line (qvu list, sites, set,\n\
export, import, diff, ...) does the same from shells and scripts, in\n\
JSON when asked, and every write first keeps a backup copy of the save\n\
that qvu backups lists and qvu restore brings back.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QVU_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
