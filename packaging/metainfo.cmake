# The AppStream metainfo, made from resources/org.callnest.Callnest.metainfo.xml.in. Addresses
# appear only when they were given: an empty <url> or <image> does not validate, and a made-up
# address would send people nowhere.
#
# A build includes this file and calls callnest_write_metainfo(). It also runs alone, which is
# how the tests try both ways:
#   cmake -DIN=<template> -DOUT=<file> -DVERSION=1.0.0 -DDATE=2026-12-22 -DLICENCE=GPL-3.0-or-later
#         [-DHOME_PAGE=<url>] [-DISSUES_URL=<url>] [-DSCREENSHOTS_URL=<folder url>] -P metainfo.cmake

# An address may hold "&" (a query), which XML wants written as an entity.
function(callnest_xml_escape var)
  string(REPLACE "&" "&amp;" text "${${var}}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(callnest_write_metainfo in out version date licence home issues screenshots)
  foreach(address IN ITEMS home issues screenshots)
    callnest_xml_escape(${address})
  endforeach()
  set(urls "")
  if(NOT home STREQUAL "")
    string(APPEND urls "\n  <url type=\"homepage\">${home}</url>")
  endif()
  if(NOT issues STREQUAL "")
    string(APPEND urls "\n  <url type=\"bugtracker\">${issues}</url>")
  endif()
  # The pictures of the help (resources/help/images), published in one web folder.
  set(shots "")
  if(NOT screenshots STREQUAL "")
    string(REGEX REPLACE "/+$" "" screenshots "${screenshots}")
    string(APPEND shots
      "\n  <screenshots>"
      "\n    <screenshot type=\"default\">"
      "\n      <caption>The dialer window with a service's menu as picture buttons</caption>"
      "\n      <image type=\"source\">${screenshots}/dialer.png</image>"
      "\n    </screenshot>"
      "\n    <screenshot>"
      "\n      <caption>The service editor with a menu outline</caption>"
      "\n      <image type=\"source\">${screenshots}/editor.png</image>"
      "\n    </screenshot>"
      "\n  </screenshots>")
  endif()
  set(CALLNEST_METAINFO_VERSION "${version}")
  set(CALLNEST_METAINFO_DATE "${date}")
  set(CALLNEST_METAINFO_LICENCE "${licence}")
  set(CALLNEST_METAINFO_URLS "${urls}")
  set(CALLNEST_METAINFO_SCREENSHOTS "${shots}")
  configure_file("${in}" "${out}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(required IN ITEMS IN OUT VERSION DATE LICENCE)
    if(NOT DEFINED ${required})
      message(FATAL_ERROR "metainfo.cmake needs -D${required}=...")
    endif()
  endforeach()
  callnest_write_metainfo("${IN}" "${OUT}" "${VERSION}" "${DATE}" "${LICENCE}"
                          "${HOME_PAGE}" "${ISSUES_URL}" "${SCREENSHOTS_URL}")
endif()
