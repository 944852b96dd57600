# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: scripts/package runs cpack on a configured build tree and
# gets build/verimo_<version>_<arch>.deb. Its files are the install rules'.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verimo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Verimo developers")
set(CPACK_PACKAGE_CONTACT "The Verimo developers <verimo@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out to the metrics of the font Liberation Sans stands in for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://verimo.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control for a motorised model on a programmable brick")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Verimo drives a model built on a programmable brick from a desktop window:
one motor on an output port and two ultrasonic range sensors, front and back,
reached over a serial port. Drive forward or in reverse while a button is
held, or until a sonar stop limit is reached, and watch both distances, the
travelled length and the battery voltage.

The package also carries verimo-sim, a simulated brick on a pseudo-terminal,
and verimo-sim-view, the same with a window that shows its world.")

include(CPack)
