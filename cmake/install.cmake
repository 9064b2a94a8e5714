# Installation in the places a Linux desktop expects, and the Debian package built from it.
# The program finds its data from its own folder (bin/../share/callnest), so any prefix works.

set(CALLNEST_APP_ID "org.callnest.Callnest")
set(CALLNEST_LICENCE "GPL-3.0-or-later")
set(CALLNEST_RELEASE_DATE "2026-12-22")
# The Debian package's maintainer is whoever builds it: the project has no address of its own
# to put there. Given here, or taken from DEBFULLNAME and DEBEMAIL as Debian's own tools do;
# cpack -G DEB refuses to pack without one (packaging/cpack-changelog.cmake).
set(CALLNEST_MAINTAINER "" CACHE STRING
    "Maintainer of the Debian package, \"Full Name <user@host>\" (default: DEBFULLNAME <DEBEMAIL>)")
include("${CMAKE_CURRENT_SOURCE_DIR}/packaging/maintainer.cmake")
set(CALLNEST_PACKAGE_MAINTAINER "${CALLNEST_MAINTAINER}")
if(CALLNEST_PACKAGE_MAINTAINER STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<")
    set(CALLNEST_PACKAGE_MAINTAINER "$ENV{DEBEMAIL}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(CALLNEST_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
endif()
# Only the package needs it, so the build goes on; cpack refuses the same value.
if(NOT CALLNEST_PACKAGE_MAINTAINER STREQUAL "")
  callnest_maintainer_fault("${CALLNEST_PACKAGE_MAINTAINER}" CALLNEST_MAINTAINER_FAULT)
  if(NOT CALLNEST_MAINTAINER_FAULT STREQUAL "")
    message(WARNING "CALLNEST_MAINTAINER: ${CALLNEST_MAINTAINER_FAULT}; cpack -G DEB will "
                    "refuse to make the package")
  endif()
endif()
set(CALLNEST_SCREENSHOTS_URL "" CACHE STRING
    "Web folder holding dialer.png and editor.png of resources/help/images, for the AppStream screenshots")
# The Debian revision of the package: 1.0.0-1 is the first package of release 1.0.0.
set(CALLNEST_DEBIAN_REVISION "1" CACHE STRING "Debian revision of the package version")

set(CALLNEST_SHARE "${CMAKE_INSTALL_DATADIR}/callnest")
set(CALLNEST_DOC "${CMAKE_INSTALL_DATADIR}/doc/callnest")

install(TARGETS callnest RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The plug-ins, loaded from bin/../lib/callnest/plugins when their feature is first used (the
# SIP line's stack, the desktop's secret store, the print dialog); a private folder, which
# ldconfig never reads.
install(TARGETS callnest_keychain callnest_print LIBRARY DESTINATION lib/callnest/plugins)
if(TARGET callnest_sip)
  install(TARGETS callnest_sip LIBRARY DESTINATION lib/callnest/plugins)
endif()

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

# Desktop integration: the menu entry, the icons, the phone-file type and its icon.
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/callnest.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/callnest.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/callnest-48.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps" RENAME callnest.png)
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/packaging/mime/callnest.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/application-x-callnest-phone.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes")

include("${CMAKE_CURRENT_SOURCE_DIR}/packaging/metainfo.cmake")
callnest_write_metainfo(
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/${CALLNEST_APP_ID}.metainfo.xml.in"
  "${CMAKE_CURRENT_BINARY_DIR}/${CALLNEST_APP_ID}.metainfo.xml"
  "${PROJECT_VERSION}" "${CALLNEST_RELEASE_DATE}" "${CALLNEST_LICENCE}"
  "${CALLNEST_HOME_PAGE}" "${CALLNEST_ISSUES_URL}" "${CALLNEST_SCREENSHOTS_URL}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${CALLNEST_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The manual page, compressed as Debian wants it: at the highest level and without the name and
# time stamp that would make each build differ. The package's changelog names its maintainer,
# so it is written when the package is packed (packaging/cpack-changelog.cmake).
find_program(CALLNEST_GZIP gzip REQUIRED)
set(CALLNEST_PACKAGING_OUT "${CMAKE_CURRENT_BINARY_DIR}/packaging")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/packaging/callnest.1.in"
               "${CALLNEST_PACKAGING_OUT}/callnest.1" @ONLY)
add_custom_command(
  OUTPUT "${CALLNEST_PACKAGING_OUT}/callnest.1.gz"
  COMMAND "${CALLNEST_GZIP}" -9nkf "${CALLNEST_PACKAGING_OUT}/callnest.1"
  DEPENDS "${CALLNEST_PACKAGING_OUT}/callnest.1"
  COMMENT "Compressing callnest.1"
  VERBATIM)
add_custom_target(callnest_packaging_files ALL DEPENDS "${CALLNEST_PACKAGING_OUT}/callnest.1.gz")
install(FILES "${CALLNEST_PACKAGING_OUT}/callnest.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright" DESTINATION "${CALLNEST_DOC}")
if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
  install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/README.md" DESTINATION "${CALLNEST_DOC}")
endif()
# The licence text goes with a plain installation; a Debian system has it already
# (/usr/share/common-licenses/GPL-3, which the copyright file names), so the package leaves
# this component out.
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE" DESTINATION "${CALLNEST_DOC}"
        COMPONENT licence_text)

# ---- Debian package: cpack -G DEB in the build folder ----
set(CPACK_PACKAGE_NAME "callnest")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Callnest")
set(CPACK_PACKAGE_CONTACT "${CALLNEST_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dialing assistant for automated telephone services")
set(CPACK_PACKAGE_DESCRIPTION
    "Callnest dials automated telephone services (phone menus steered by touch\n\
tones) through a Hayes-compatible voice modem on a serial port and shows each\n\
service's menu as picture buttons. It includes an outline editor for the phone\n\
files that describe the services.")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
# The package takes the default component only: everything installed here but the licence
# text (see above). A file installed with a COMPONENT of its own stays out of the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_CURRENT_BINARY_DIR};callnest;Unspecified;/")
# install() gives each file its permissions, but the folders on the way take the umask of
# whoever packs (CMake's default folder permissions do not reach them), so a script sets them.
# CPack writes every entry as root:root itself.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack-changelog.cmake"
                             "${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack-permissions.cmake")
set(CPACK_CALLNEST_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
set(CPACK_CALLNEST_DOC "${CALLNEST_DOC}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${CALLNEST_DEBIAN_REVISION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
if(NOT CALLNEST_HOME_PAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CALLNEST_HOME_PAGE}")
endif()
# The Qt libraries, QtKeychain and the SIP plug-in's liblinphone come from the binaries
# themselves; the window-system plugins are only a recommendation of Qt's and the program cannot
# show a window without them. QtKeychain reaches the Secret Service through libsecret, which it
# loads by name, so no binary names it.
find_program(CALLNEST_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CALLNEST_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsecret-1-0")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4), libqt6dbus6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6keychain1 (>= 0.13), libsecret-1-0, qt6-qpa-plugins")
  if(TARGET callnest_sip)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", liblinphone10 (>= 5.1)")
  endif()
endif()
# The sound card's client library is loaded only when tones are played through it; the
# desktop's secret store keeps the SIP password from one session to the next (without one the
# password is asked for once a session).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0, gnome-keyring | kwalletmanager")
include(CPack)
