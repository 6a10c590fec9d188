# Installs the program and the command line it runs in its place; with
# QVU_INSTALL_DOCS the manual page, the changelog and the copyright file
# (the Debian package's own, debian/copyright) as well. debian/rules turns
# it off: there debhelper installs and compresses them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
option(QVU_INSTALL_DOCS "Install the manual page, the changelog and the copyright file" ON)

install(TARGETS qvu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qvu-cli RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qvu)
if(QVU_INSTALL_DOCS)
  install(FILES docs/qvu.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES docs/changelog debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
