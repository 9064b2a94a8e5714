# The form Debian takes for a maintainer (its policy, 5.6.2): "Full Name <user@host>", one
# person or team, with a host that can receive mail. Sets out_var to what is wrong with value,
# or to "" when it has that form.
function(callnest_maintainer_fault value out_var)
  string(STRIP "${value}" value)
  if(value STREQUAL "")
    set(fault "none was given")
  elseif(NOT value MATCHES "^[^<>@,]*[^<>@, ] <([^<>@ ]+)@([^<>@ ]+)>$")
    set(fault "'${value}' is not of the form \"Full Name <user@host>\"")
  else()
    string(TOLOWER "${CMAKE_MATCH_2}" host)
    # The hosts lintian refuses, and the documentation's example domains (RFC 2606), which
    # are somebody's placeholder.
    if(NOT host MATCHES "\\." OR host MATCHES "(^|\\.)(localhost|localdomain)$"
       OR host MATCHES "(^|\\.)example(\\.(com|net|org))?$")
      set(fault "'${host}' in '${value}' is not a host that receives mail")
    else()
      set(fault "")
    endif()
  endif()
  set(${out_var} "${fault}" PARENT_SCOPE)
endfunction()
