# What `cmake --install` puts under the prefix, and the Debian package made
# from it with CPack (`bash scripts/dev.sh package`).
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CVVD_APP_ID org.cvvd.Cvvd)
set(data ${PROJECT_SOURCE_DIR}/data)
set(generated ${PROJECT_BINARY_DIR}/data)

option(CVVD_DEBIAN_LAYOUT
  "Install as a Debian package wants it: compressed manual page, copyright and changelog" OFF)
# The maintainer, the links and the release notes (CVVD_PACKAGE_MAINTAINER,
# cvvd_metadata, the manual page's date and BUGS).
include(${PROJECT_SOURCE_DIR}/cmake/Metadata.cmake)

install(TARGETS cvvd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS cvvd_vulkan_stand_in LIBRARY DESTINATION ${CVVD_STAND_IN_DIR})
install(FILES ${data}/${CVVD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${CVVD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as drawn, and the PNGs rendered from the drawings at
# build time (CMakeLists.txt, cmake/Icons.cmake) at every size.
install(FILES ${data}/cvvd.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${CVVD_APP_ID}.svg)
if(NOT TARGET cvvd_icons AND CVVD_DEBIAN_LAYOUT)
  message(FATAL_ERROR "The package needs its icons: install rsvg-convert (Debian: librsvg2-bin)")
elseif(TARGET cvvd_icons)
  foreach(size ${CVVD_ICON_SIZES})
    install(FILES ${CVVD_ICONS}/${size}/${CVVD_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

configure_file(${data}/cvvd.6.in ${generated}/cvvd.6 @ONLY)

if(CVVD_DEBIAN_LAYOUT)
  set(compressed)
  foreach(file cvvd.6 changelog)
    add_custom_command(OUTPUT ${generated}/${file}.gz
      COMMAND gzip -9nc ${generated}/${file} > ${generated}/${file}.gz
      DEPENDS ${generated}/${file})
    list(APPEND compressed ${generated}/${file}.gz)
  endforeach()
  add_custom_target(cvvd_compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${generated}/cvvd.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${data}/copyright ${generated}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cvvd)
else()
  install(FILES ${generated}/cvvd.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()

set(CPACK_PACKAGE_NAME cvvd)
set(CPACK_PACKAGE_VENDOR "The cvvd developers")
set(CPACK_PACKAGE_CONTACT ${CVVD_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated continuously variable valve duration mechanism")
set(CPACK_PACKAGE_DESCRIPTION
  "One window shows a black reference valve-lift curve and a planar linkage that
turns without end: a drive crank, a control arm whose pivot moves on by a
sixteenth of a turn at every revolution, a coupler, a second link and an
output crank. Every step plots one red point of a lift trace, so each
revolution draws the lift curve again, stretched or compressed by the
linkage. A mouse click suspends and resumes, Enter clears and redraws the
curve, Esc quits.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CVVD_PACKAGE_MAINTAINER})
# The field only where a homepage was given (cmake/Metadata.cmake).
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CVVD_HOMEPAGE})
# The title bar on compositors that leave it to the program (GNOME, weston).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
