# Run by CPack before the permissions script. A Debian package names the person who answers
# for it, in the Maintainer field and in its changelog's last line; the project has no address
# to put there, so whoever builds the package names themselves. Without one the package is
# refused here, before anything is packed, with what to do, rather than carrying an address
# nobody reads.
set(maintainer "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if(maintainer STREQUAL "")
  set(maintainer "${CPACK_PACKAGE_CONTACT}")
endif()
include("${CPACK_CALLNEST_SOURCE_DIR}/packaging/maintainer.cmake")
callnest_maintainer_fault("${maintainer}" fault)
if(NOT fault STREQUAL "")
  message(FATAL_ERROR
    "The Debian package needs a maintainer: ${fault}.\n"
    "Configure the build with -DCALLNEST_MAINTAINER=\"Your Name <you@your.domain>\" (or set "
    "DEBFULLNAME and DEBEMAIL before configuring), or pack with "
    "cpack -G DEB -D CPACK_PACKAGE_CONTACT=\"Your Name <you@your.domain>\".")
endif()

# The package's changelog, with that maintainer in its last line, compressed as Debian wants
# it: at the highest level, without the name and time stamp that would make each build differ.
set(CALLNEST_MAINTAINER "${maintainer}")
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_CALLNEST_DOC}")
if(NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "no documentation folder in the staging folder: '${doc}'")
endif()
configure_file("${CPACK_CALLNEST_SOURCE_DIR}/packaging/changelog.Debian.in"
               "${doc}/changelog.Debian" @ONLY)
execute_process(COMMAND gzip -9nf "${doc}/changelog.Debian" RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip could not compress '${doc}/changelog.Debian'")
endif()
file(CHMOD "${doc}/changelog.Debian.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
