# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules of packaging/ and the Debian package: `cpack -G DEB` in a build folder.
# The package installs where the build was configured to (CMAKE_INSTALL_PREFIX), because the
# programs carry their install folders (provider library, Resources/) as absolute paths:
# configure with -DCMAKE_INSTALL_PREFIX=/usr for a package that goes under /usr.

add_subdirectory(${PROJECT_SOURCE_DIR}/packaging ${PROJECT_BINARY_DIR}/packaging)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VENDOR "Quarnel project")
set(CPACK_PACKAGE_CONTACT "Quarnel project <maintainers@quarnel.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program for the USB sensor display")
set(CPACK_PACKAGE_DESCRIPTION
  "Quarnel reads the CPU and GPU temperature, clock, fan speed, load and power from\n"
  "sysfs and streams them to a small USB TFT display, over its USB serial port or as\n"
  "HID reports. It ships the tray application quarnel, the headless engine quarneld\n"
  "with a systemd user unit, a simulated display for trying it without the device, and\n"
  "udev rules that give the logged-in user access to the display without root.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})

# Absolute destinations (/etc/fonts/conf.d) go into the package, not into the build host.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Linked libraries (Qt, hidapi, libudev, libstdc++) come from dpkg-shlibdeps;
# what is only loaded at run time is named by hand: Qt's platform plugins, the SVG icon
# engine that draws the tray icon, and the CJK font the window's text is drawn in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUARNEL_WITH_UI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, fonts-noto-cjk, hicolor-icon-theme")
endif()
# udev's records name the hardware; the PCI id list names it where udev keeps none.
# libsystemd is loaded when logind is first looked for (dark through sleep and lock).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, pci.ids, libsystemd0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/deb/postinst
  ${PROJECT_SOURCE_DIR}/packaging/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
