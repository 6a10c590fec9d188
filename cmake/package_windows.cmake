# The Windows zip (cpack -G ZIP, as ./setup.sh --windows runs it):
# qvu-VERSION-windows-x86_64.zip with qvu.exe, the Windows players' README
# (plain text, CRLF), the whole manual as README.md and the licence, in one
# folder to unzip anywhere.
install(TARGETS qvu RUNTIME DESTINATION .)
install(FILES docs/windows/README.txt README.md DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qvu)
set(CPACK_PACKAGE_FILE_NAME qvu-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)
include(CPack)
