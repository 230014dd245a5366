# The Debian source tree's parts that are the builder's and the release's,
# written into the unpacked source release (scripts/source.sh):
#   cmake -DTREE=FOLDER -DVERSION=VERSION -DTIME=SECONDS -P cmake/DebianSource.cmake
# debian/control's Maintainer (as the CMake build takes it: CVVD_MAINTAINER,
# else DEBFULLNAME and DEBEMAIL, cmake/Maintainer.cmake; else the same
# placeholder) and Homepage (CVVD_HOMEPAGE); debian/links.cmake, the
# homepage, bug tracker and screenshot for the build's configure, which
# checks their form; and debian/changelog, from CHANGELOG.md.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Maintainer.cmake)

set(maintainer "$ENV{CVVD_MAINTAINER}")
if(maintainer STREQUAL "")
  cvvd_maintainer_from_environment(maintainer)
endif()
if(maintainer STREQUAL "")
  # A package must name a maintainer with an address (dpkg, lintian). This
  # one says that none was given, in the domain that RFC 2606 keeps from
  # ever existing, so that no one's address is made up and no mail can go.
  set(maintainer "No maintainer given <nobody@no-maintainer.invalid>")
  message(WARNING "The package names no maintainer: set DEBFULLNAME and DEBEMAIL, or "
    "CVVD_MAINTAINER, to name one.")
endif()
# One line of a control field: no quotes, angle brackets or backslashes but the address's.
set(name_characters "[^<>,\"\\\\\n\r\t]")
if(NOT maintainer MATCHES
    "^${name_characters}*[^<>,\" \\\\\n\r\t] <[^<>@ \n\r\t]+@[^<>@ \n\r\t]+\\.[^<>@ \n\r\t.]+>$")
  message(FATAL_ERROR "The maintainer \"${maintainer}\" is not 'Name <address>'")
endif()
set(links "")
foreach(name CVVD_MAINTAINER CVVD_HOMEPAGE CVVD_BUGS_URL CVVD_SCREENSHOT_URL)
  set(value "$ENV{${name}}")
  if(value MATCHES "[\n\r\"\\\\]")
    message(FATAL_ERROR "${name} holds a line break, a quote or a backslash")
  endif()
  if(NOT value STREQUAL "" AND NOT name STREQUAL "CVVD_MAINTAINER")
    string(APPEND links "set(${name} \"${value}\" CACHE STRING \"\")\n")
  endif()
endforeach()

file(READ ${TREE}/debian/control control)
string(REGEX REPLACE "\nMaintainer: [^\n]*" "\nMaintainer: ${maintainer}" control "${control}")
if(NOT "$ENV{CVVD_HOMEPAGE}" STREQUAL "")
  string(REPLACE "\nRules-Requires-Root:" "\nHomepage: $ENV{CVVD_HOMEPAGE}\nRules-Requires-Root:"
    control "${control}")
endif()
file(WRITE ${TREE}/debian/control "${control}")
if(NOT links STREQUAL "")
  file(WRITE ${TREE}/debian/links.cmake "${links}")
endif()
execute_process(COMMAND python3 ${TREE}/cmake/release_notes.py debian ${TREE}/CHANGELOG.md
                        ${TREE}/debian/changelog cvvd ${maintainer} ${VERSION} ${TIME}
                COMMAND_ERROR_IS_FATAL ANY)
