# The Windows installer: scripts/package --windows runs cpack on the Windows
# build tree and gets verimo-<version>-win64.exe (NSIS). It installs verimo.exe,
# linked statically (Qt and the MinGW runtime inside, no DLL beside it), into
# Program Files\Verimo, with a Start-menu entry and an uninstaller.

install(TARGETS verimo RUNTIME DESTINATION bin)
install(FILES packaging/copyright DESTINATION . RENAME copyright.txt)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME verimo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Verimo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control for a motorised model on a programmable brick")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Verimo)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright)

# A 64-bit installer, as the program is: it runs where only 64-bit Windows
# programs do (a Wine without its 32-bit part too).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME Verimo)
set(CPACK_NSIS_DISPLAY_NAME "Verimo ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# The Start-menu entry: bin\verimo.exe as "Verimo"; the uninstaller gets one beside it.
set(CPACK_PACKAGE_EXECUTABLES verimo Verimo)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN verimo.exe)

include(CPack)
