# Installation in the places a Linux desktop expects, and the Debian package built from it.
# The program finds its data from its own folder (bin/../share/callnest), so any prefix works.

set(CALLNEST_APP_ID "org.callnest.Callnest")
set(CALLNEST_LICENCE "GPL-3.0-or-later")
set(CALLNEST_RELEASE_DATE "2026-12-22")
set(CALLNEST_MAINTAINER "Callnest developers <maintainers@callnest.example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CALLNEST_SHARE "${CMAKE_INSTALL_DATADIR}/callnest")

install(TARGETS callnest RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The data the program opens by name: the default conversion table and button strip next to
# each other, where LoadConversionTable's second folder and FindProgramFile look.
file(GLOB CALLNEST_DATA_FILES CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/data/*.abc"
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/data/*.bmp")
install(FILES ${CALLNEST_DATA_FILES} DESTINATION "${CALLNEST_SHARE}")
file(GLOB CALLNEST_SAMPLE_FILES CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/samples/*.svm")
install(FILES ${CALLNEST_SAMPLE_FILES} DESTINATION "${CALLNEST_SHARE}/samples")
install(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/resources/help/"
        DESTINATION "${CALLNEST_SHARE}/help")

# Desktop integration.
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/callnest.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/callnest.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/callnest-48.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps" RENAME callnest.png)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/resources/${CALLNEST_APP_ID}.metainfo.xml.in"
               "${CMAKE_CURRENT_BINARY_DIR}/${CALLNEST_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${CALLNEST_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
  install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()

# ---- Debian package: cpack -G DEB in the build folder ----
set(CPACK_PACKAGE_NAME "callnest")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Callnest")
set(CPACK_PACKAGE_CONTACT "${CALLNEST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dialing assistant for automated telephone services")
set(CPACK_PACKAGE_DESCRIPTION
    "Callnest dials automated telephone services (phone menus steered by touch\n\
tones) through a Hayes-compatible voice modem on a serial port and shows each\n\
service's menu as picture buttons. It includes an outline editor for the phone\n\
files that describe the services.")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CALLNEST_HOME_PAGE}")
# The Qt libraries come from the binary itself; the window-system plugins are only a
# recommendation of Qt's and the program cannot show a window without them.
find_program(CALLNEST_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CALLNEST_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4), qt6-qpa-plugins")
endif()
include(CPack)
