# What makes cvvd.exe a Windows program of its own, compiled into it by the
# resource compiler (mingw's windres): its icon, its version and publisher,
# and its manifest. And what a Windows user takes away, made by the target
# cvvd_packages (cmake/WindowsPackages.cmake): the zip and the Windows
# Installer package.
enable_language(RC)

set(CVVD_PRODUCT "CVVD Mechanism")
set(CVVD_PUBLISHER "The cvvd developers")
set(CVVD_SUMMARY "An animated continuously variable valve duration mechanism")
# The copyright line as the licence words it, and the version
# (cmake/Version.cmake): in words as it is, and in Windows' four numbers, a
# release X.Y.Z as X.Y.Z.0 and a snapshot N commits after it as X.Y.Z.N.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CVVD_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REPLACE "." "," CVVD_VERSION_COMMAS "${CVVD_WINDOWS_VERSION}")
set(CVVD_VERSION_DOTS ${CVVD_WINDOWS_VERSION})
set(windows ${PROJECT_SOURCE_DIR}/windows)
set(generated ${PROJECT_BINARY_DIR}/windows)

# The icon: one .ico with every size Windows shows it at, each in 32-bit
# colour with its alpha (icotool would make the few-coloured small ones
# palette pictures, jagged at their rounded corners), the largest kept as
# PNG, as Windows reads it since Vista.
find_program(CVVD_ICOTOOL icotool)
set(icon ${generated}/cvvd.ico)
set(CVVD_ICON_RESOURCE "")
if(TARGET cvvd_icons AND CVVD_ICOTOOL)
  # The PNGs the build renders of every size (CMakeLists.txt).
  set(pictures)
  foreach(size 16 24 32 48 256)
    list(APPEND pictures ${CVVD_ICONS}/${size}/org.cvvd.Cvvd.png)
  endforeach()
  list(POP_BACK pictures largest)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CVVD_ICOTOOL} --create --output=${icon} --bit-depth=32 ${pictures} --raw=${largest}
    DEPENDS ${pictures} ${largest}
    COMMENT "Making the Windows icon")
  set(CVVD_ICON_RESOURCE "1 ICON \"${icon}\"")
else()
  set(icon "")
  message(STATUS "rsvg-convert or icotool (icoutils) not found: cvvd.exe is built without its icon")
endif()
add_custom_target(cvvd_windows_icon DEPENDS ${icon})
if(TARGET cvvd_icons)
  add_dependencies(cvvd_windows_icon cvvd_icons)
endif()

set(CVVD_MANIFEST ${generated}/cvvd.exe.manifest)
configure_file(${windows}/cvvd.exe.manifest.in ${CVVD_MANIFEST} @ONLY)
configure_file(${windows}/cvvd.rc.in ${generated}/cvvd.rc @ONLY)
# Linked into each program (cvvd_program): an object library's objects are
# linked whole, where a static library's resources would be left out.
add_library(cvvd_windows_resources OBJECT ${generated}/cvvd.rc)
# The compiler's warning options are not the resource compiler's.
set_property(TARGET cvvd_windows_resources PROPERTY COMPILE_OPTIONS "")
set_property(SOURCE ${generated}/cvvd.rc PROPERTY OBJECT_DEPENDS ${icon} ${CVVD_MANIFEST})
add_dependencies(cvvd_windows_resources cvvd_windows_icon)

# The texts that go with the program, with Windows' line ends.
function(cvvd_windows_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(old "")
  if(EXISTS ${to})
    file(READ ${to} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${to} "${text}")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${from})
endfunction()
string(REGEX REPLACE "." "=" CVVD_README_RULE "${CVVD_PRODUCT} ${CVVD_VERSION}")
configure_file(${windows}/README.txt.in ${generated}/README.in.txt @ONLY)
cvvd_windows_text(${generated}/README.in.txt ${generated}/README.txt)
cvvd_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${generated}/LICENSE.txt)
find_file(CVVD_SDL2_LICENCE LICENSE.txt PATHS ${SDL2_DIR}/../../../share/licenses/SDL2
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(CVVD_SDL2_LICENCE)
  cvvd_windows_text(${CVVD_SDL2_LICENCE} ${generated}/SDL2-LICENSE.txt)
endif()

find_program(CVVD_ZIP zip)
find_program(CVVD_WIXL wixl)
find_program(CVVD_MSIBUILD msibuild)
if(CVVD_ZIP AND CVVD_SDL2_LICENCE AND icon)
  # cvvd_packages(TARGET VERSION OUT COMMENT): the target that makes them.
  function(cvvd_packages target version numbers out comment)
    add_custom_target(${target}
      COMMAND ${CMAKE_COMMAND} -DVERSION=${version} -DNUMBERS=${numbers}
              -DSOURCE=${PROJECT_SOURCE_DIR}
              -DPROGRAM=$<TARGET_FILE:cvvd> -DLIBRARY=$<TARGET_FILE:SDL2::SDL2>
              -DTEXTS=${generated} -DICON=${icon} -DOUT=${out}
              -DSTRIP=${CMAKE_STRIP} -DZIP=${CVVD_ZIP} -DWIXL=${CVVD_WIXL}
              -DMSIBUILD=${CVVD_MSIBUILD}
              -DPYTHON=${CVVD_PYTHON} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WindowsPackages.cmake
      DEPENDS cvvd ${icon}
      BYPRODUCTS ${out}/cvvd-windows-x86_64.zip ${out}/cvvd-${version}-x64.msi
      COMMENT ${comment}
      VERBATIM)
  endfunction()
  cvvd_packages(cvvd_packages ${CVVD_VERSION} ${CVVD_WINDOWS_VERSION} ${PROJECT_BINARY_DIR}
    "Making the zip and the Windows Installer package")
  # The same files as the next version's package, for the tests to upgrade to.
  math(EXPR patch "${PROJECT_VERSION_PATCH} + 1")
  set(CVVD_NEXT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch})
  cvvd_packages(cvvd_upgrade_package ${CVVD_NEXT_VERSION} ${CVVD_NEXT_VERSION}.0
    ${PROJECT_BINARY_DIR}/upgrade "Making a package of the next version, to upgrade to")
else()
  message(STATUS "zip, SDL2's licence or the icon missing: no Windows packages (cvvd_packages)")
endif()
