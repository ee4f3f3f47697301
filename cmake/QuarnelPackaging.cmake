# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules of packaging/ and the Debian packages: `cpack -G DEB` in a build folder makes
# two from one build, quarneld (the engine, without Qt) and quarnel (the window). Both
# install where the build was configured to (CMAKE_INSTALL_PREFIX), because the programs
# carry their install folders (provider library, Resources/) as absolute paths: configure
# with -DCMAKE_INSTALL_PREFIX=/usr for packages that go under /usr (scripts/package does).

# Where users reach the project. The defaults are placeholders under the reserved .invalid
# domain (they can never point anywhere by mistake); a published build sets the real ones.
set(QUARNEL_MAINTAINER "Quarnel project <maintainers@quarnel.invalid>" CACHE STRING
    "The packages' Maintainer: a name and a mail address")
set(QUARNEL_HOMEPAGE "https://quarnel.invalid/" CACHE STRING
    "The project's web site, ending in /; the screenshots are expected under screenshots/")
set(QUARNEL_APPSTREAM_ID "invalid.quarnel.Quarnel" CACHE STRING
    "The AppStream component id: the web site's domain reversed, then the name")
# The displays Quarnel drives, vendor:product, as in the udev rules.
set(QUARNEL_DISPLAY_USB_IDS 2e3c:5740 5131:2007)

# The packages' version is the newest entry of the Debian changelog, whose upstream part must
# be this build's release.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/deb/changelog _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^quarnel \\(([^ -]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "packaging/deb/changelog does not begin with an entry: ${_changelog_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/deb/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
endif()
set(QUARNEL_DEBIAN_REVISION ${CMAKE_MATCH_2})

add_subdirectory(${PROJECT_SOURCE_DIR}/packaging ${PROJECT_BINARY_DIR}/packaging)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VENDOR "Quarnel project")
set(CPACK_PACKAGE_CONTACT "${QUARNEL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description below begins with its own synopsis. CPack would put the
# project's description in front of both unless the summary is left at its default text.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")

# Absolute destinations (/etc/fonts/conf.d) go into the package, not into the build host.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL quarneld)
if(QUARNEL_WITH_UI)
  list(APPEND CPACK_COMPONENTS_ALL quarnel)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision follows packaging/deb/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUARNEL_DEBIAN_REVISION})
set(_deb_version ${PROJECT_VERSION}-${QUARNEL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUARNEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Linked libraries (Qt, hidapi, libudev, libstdc++) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_QUARNELD_PACKAGE_NAME quarneld)
set(CPACK_DEBIAN_QUARNELD_DESCRIPTION
  "USB sensor display streaming engine, without a window\n"
  "quarneld reads the CPU and GPU temperature, clock, fan speed, load and power\n"
  "from sysfs and streams them to a small USB TFT display, over its USB serial\n"
  "port or as HID reports. It runs as a systemd user service on machines without\n"
  "a desktop, lists the display's ports and prints the sensor values.\n"
  "This package also holds the sensor library, a simulated display for trying\n"
  "Quarnel without the device, and udev rules that give the logged-in user access\n"
  "to the display without root. It needs no Qt.")
string(JOIN "" CPACK_DEBIAN_QUARNELD_DESCRIPTION ${CPACK_DEBIAN_QUARNELD_DESCRIPTION})
# udev's records name the hardware; the PCI id list names it where udev keeps none.
# libsystemd is loaded when logind is first looked for (dark through sleep and lock).
set(CPACK_DEBIAN_QUARNELD_PACKAGE_RECOMMENDS "udev, pci.ids, libsystemd0")
# Up to the split, one package named quarnel held these files.
set(CPACK_DEBIAN_QUARNELD_PACKAGE_REPLACES "quarnel (<< 3.0.0.3-2)")
set(CPACK_DEBIAN_QUARNELD_PACKAGE_BREAKS "quarnel (<< 3.0.0.3-2)")
set(CPACK_DEBIAN_QUARNELD_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/deb/postinst
  ${PROJECT_SOURCE_DIR}/packaging/deb/postrm)

set(CPACK_DEBIAN_QUARNEL_PACKAGE_NAME quarnel)
set(CPACK_DEBIAN_QUARNEL_DESCRIPTION
  "companion program for the USB sensor display\n"
  "Quarnel shows the CPU and GPU temperature, clock, fan speed, load and power in\n"
  "a skinned tray application, lists the machine's hardware and streams the values\n"
  "to a small USB TFT display through the engine of the quarneld package.\n"
  "Its interface speaks Chinese or English after the locale, and stays sharp on\n"
  "scaled screens.")
string(JOIN "" CPACK_DEBIAN_QUARNEL_DESCRIPTION ${CPACK_DEBIAN_QUARNEL_DESCRIPTION})
# Besides the linked Qt libraries: the engine package, Qt's Wayland platform (without it the
# window cannot start on a Wayland session that has no X server), the CJK font the window's
# text is drawn in, and the icon theme its icons install into.
set(CPACK_DEBIAN_QUARNEL_PACKAGE_DEPENDS
  "quarneld (= ${_deb_version}), qt6-wayland, fonts-noto-cjk, hicolor-icon-theme")

include(CPack)
