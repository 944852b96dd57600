# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build, included by the top-level CMakeLists.txt: the brick link,
# the window verimo.exe, the tests that run under Wine and the installer.
# Cross-built from Linux with the toolchain of the Qt that scripts/setup
# --windows makes (scripts/test_windows shows the configure line).
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

configure_file(packaging/verimo_version.h.in generated/verimo_version.h @ONLY)
add_library(verimo_version INTERFACE)
target_include_directories(verimo_version INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/generated)

add_subdirectory(brick)
add_subdirectory(chart)
add_subdirectory(app)
add_subdirectory(harness)
add_subdirectory(tests/windows)
add_subdirectory(tests/app)
include(packaging/windows_installer.cmake)
