# What makes cvvd.exe a Windows program of its own, compiled into it by the
# resource compiler (mingw's windres): its icon, its version and publisher,
# and its manifest.
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/Icons.cmake)

set(CVVD_PRODUCT "CVVD Mechanism")
set(CVVD_PUBLISHER "The cvvd developers")
set(CVVD_SUMMARY "An animated continuously variable valve duration mechanism")
# The copyright line as the licence words it, and the version as project() gives it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CVVD_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
string(REPLACE "." "," CVVD_VERSION_COMMAS "${version},0")
set(CVVD_VERSION_DOTS ${version}.0)
set(windows ${PROJECT_SOURCE_DIR}/windows)
set(generated ${PROJECT_BINARY_DIR}/windows)

# The icon: one .ico with every size Windows shows it at, the largest kept
# as PNG, as Windows reads it since Vista.
find_program(CVVD_ICOTOOL icotool)
set(icon ${generated}/cvvd.ico)
set(CVVD_ICON_RESOURCE "")
if(CVVD_RSVG_CONVERT AND CVVD_ICOTOOL)
  set(pictures)
  foreach(size 16 24 32 48 256)
    cvvd_render_icon(${size} ${generated}/icon/${size}.png)
    list(APPEND pictures ${generated}/icon/${size}.png)
  endforeach()
  list(POP_BACK pictures largest)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CVVD_ICOTOOL} --create --output=${icon} ${pictures} --raw=${largest}
    DEPENDS ${pictures} ${largest}
    COMMENT "Making the Windows icon")
  set(CVVD_ICON_RESOURCE "1 ICON \"${icon}\"")
else()
  set(icon "")
  message(STATUS "rsvg-convert or icotool (icoutils) not found: cvvd.exe is built without its icon")
endif()
add_custom_target(cvvd_windows_icon DEPENDS ${icon})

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
