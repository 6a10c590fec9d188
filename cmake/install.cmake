# Installs the program, its manual page, the licence and the changelog, the
# way a Debian package holds them: the page and the changelog compressed
# with gzip -9n (no name or time stamp inside, so a rebuild gives the same
# bytes), the licence as a machine-readable copyright file.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QVU_MAINTAINER "qvu developers <qvu@example.org>")

# The copyright file carries LICENSE's terms, indented as the format asks
# (a blank line inside a field is written " .").
file(READ LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
string(FIND "${licence}" "Permission is hereby granted" terms)
string(SUBSTRING "${licence}" ${terms} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(CONFIGURE OUTPUT docs/copyright CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: qvu
Upstream-Contact: @QVU_MAINTAINER@

Files: *
Copyright: 2026 the qvu developers
License: Expat
Comment: The MIT licence (Expat is its name in this format), as in the file
 LICENSE of the source.

License: Expat
 @licence@
]] @ONLY)

set(docs ${CMAKE_BINARY_DIR}/docs)
foreach(doc qvu.1 changelog)
  add_custom_command(OUTPUT ${docs}/${doc}.gz
    COMMAND gzip -9n --stdout ${CMAKE_SOURCE_DIR}/docs/${doc} > ${docs}/${doc}.gz
    DEPENDS docs/${doc} VERBATIM)
endforeach()
add_custom_target(qvu_docs ALL DEPENDS ${docs}/qvu.1.gz ${docs}/changelog.gz)
add_dependencies(qvu qvu_docs)

install(TARGETS qvu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qvu-cli RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qvu)
install(FILES ${docs}/qvu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
