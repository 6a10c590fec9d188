# The Windows zip (cpack -G ZIP, as ./setup.sh --windows runs it):
# qvu-VERSION-windows-x86_64.zip with qvu.exe, the README and the licence
# as text files, in one folder to unzip anywhere.
install(TARGETS qvu RUNTIME DESTINATION .)
install(FILES README.md DESTINATION . RENAME README.txt)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qvu)
set(CPACK_PACKAGE_FILE_NAME qvu-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)
include(CPack)
