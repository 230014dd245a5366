# The package's maintainer as the builder's environment gives it, the way
# Debian's tools read it (cmake/Maintainer.cmake). Every address is in the
# .invalid domain, which no one can have.
#   cmake -DCVVD_SOURCE=FOLDER -P tests/cmake/maintainer_test.cmake
include(${CVVD_SOURCE}/cmake/Maintainer.cmake)

# check(EXPECTED [VARIABLE VALUE]...): with only those variables set.
function(check expected)
  foreach(variable DEBFULLNAME DEBEMAIL NAME EMAIL)
    unset(ENV{${variable}})
  endforeach()
  set(given "${ARGN}")
  while(given)
    list(POP_FRONT given variable value)
    set(ENV{${variable}} "${value}")
  endwhile()
  cvvd_maintainer_from_environment(maintainer)
  if(NOT maintainer STREQUAL expected)
    message(SEND_ERROR "with ${ARGN}: \"${maintainer}\", not \"${expected}\"")
  endif()
endfunction()

check("Ann Builder <ann@cvvd.invalid>" DEBFULLNAME "Ann Builder" DEBEMAIL ann@cvvd.invalid)
check("Ann Builder <ann@cvvd.invalid>" DEBEMAIL "Ann Builder <ann@cvvd.invalid>")
check("Bo Other <ann@cvvd.invalid>"
  DEBFULLNAME "Bo Other" DEBEMAIL "Ann Builder <ann@cvvd.invalid>")
check("Bo Other <ann@cvvd.invalid>" NAME "Bo Other" DEBEMAIL "Ann Builder <ann@cvvd.invalid>")
check("Ann Builder <deb@cvvd.invalid>" DEBFULLNAME "Ann Builder" DEBEMAIL deb@cvvd.invalid
  EMAIL mail@cvvd.invalid NAME "Bo Other")
check("Bo Other <mail@cvvd.invalid>" NAME "Bo Other" EMAIL mail@cvvd.invalid)
check("Cy Mail <mail@cvvd.invalid>" EMAIL "Cy Mail <mail@cvvd.invalid>")
check("ann <ann@cvvd.invalid>" DEBEMAIL ann@cvvd.invalid)
check("" DEBFULLNAME "Ann Builder" NAME "Bo Other")
check("")
