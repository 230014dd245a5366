# The builder's identity as Debian's tools (dch) take it from the
# environment: the address from DEBEMAIL, else EMAIL; the name from
# DEBFULLNAME, else NAME, else the name beside the address where that
# variable reads "Name <address>". Where none gives a name, the address's
# local part (dch would take the account's name from the password file,
# which would make the package differ from one machine to the next).
# Empty when no address is given.
function(cvvd_maintainer_from_environment out)
  set(address "$ENV{DEBEMAIL}")
  if(address STREQUAL "")
    set(address "$ENV{EMAIL}")
  endif()
  set(name "$ENV{DEBFULLNAME}")
  if(name STREQUAL "")
    set(name "$ENV{NAME}")
  endif()
  if(address MATCHES "^(.*[^ ]) *<([^<>]*)>$")
    if(name STREQUAL "")
      set(name "${CMAKE_MATCH_1}")
    endif()
    set(address "${CMAKE_MATCH_2}")
  endif()
  if(name STREQUAL "" AND address MATCHES "^([^@]+)@")
    set(name "${CMAKE_MATCH_1}")
  endif()
  set(maintainer "")
  if(NOT address STREQUAL "")
    set(maintainer "${name} <${address}>")
  endif()
  set(${out} "${maintainer}" PARENT_SCOPE)
endfunction()
