# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer: scripts/package --windows runs cpack on the Windows
# build tree and gets verimo-<version>-win64.exe (NSIS). It installs verimo.exe,
# linked statically (Qt and the MinGW runtime inside, no DLL beside it), into
# Program Files\Verimo, with a Start-menu entry, the page for Windows users
# (docs/windows-users.md as text) beside it and an uninstaller. The
# installer shows the licence; beside the program go the licence of the Qt
# inside it and a note naming the Debian qt6-base source it was built from and
# how to rebuild the program against another Qt.

install(TARGETS verimo RUNTIME DESTINATION bin)
install(FILES packaging/copyright DESTINATION . RENAME copyright.txt)
install(FILES COPYING DESTINATION bin RENAME COPYING.txt)
# Notepad opens a .txt where a .md would ask for a program.
configure_file(docs/windows-users.md generated/windows-users.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/generated/windows-users.txt DESTINATION .)

# The Qt of this build is the host's qt6-base version (scripts/build_qt_windows
# builds that one); the texts come from the host's Debian packages.
execute_process(COMMAND dpkg-query -W -f=\${Version} qt6-base-dev-tools
  OUTPUT_VARIABLE VERIMO_QT_DEBIAN_VERSION RESULT_VARIABLE qt_query ERROR_QUIET)
string(REGEX REPLACE "\\+.*$" "" qt_debian_upstream "${VERIMO_QT_DEBIAN_VERSION}")
if(NOT qt_query EQUAL 0 OR NOT qt_debian_upstream STREQUAL Qt6_VERSION)
  message(FATAL_ERROR "The installer names the Debian qt6-base source of the Qt it carries: "
    "qt6-base-dev-tools ${VERIMO_QT_DEBIAN_VERSION} does not match Qt ${Qt6_VERSION} (scripts/setup --windows)")
endif()
set(qt_licence_texts /usr/share/common-licenses/LGPL-3 /usr/share/doc/libqt6core6/copyright)
foreach(text ${qt_licence_texts})
  if(NOT EXISTS ${text})
    message(FATAL_ERROR "The installer carries Qt's licence: ${text} is missing (scripts/setup installs it)")
  endif()
endforeach()
configure_file(packaging/qt_source_note.txt.in generated/Qt-source.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION bin RENAME Qt-LGPL-3.txt)
install(FILES /usr/share/doc/libqt6core6/copyright DESTINATION bin RENAME Qt-copyright.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/generated/Qt-source.txt DESTINATION bin)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME verimo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Verimo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control for a motorised model on a programmable brick")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Verimo)
# The licence page: the GNU GPL version 3, which the user accepts to go on.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)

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
set(CPACK_NSIS_MENU_LINKS windows-users.txt "Verimo for Windows users")
set(CPACK_NSIS_MUI_FINISHPAGE_RUN verimo.exe)

include(CPack)
