# What `cmake --install` puts under the prefix; the Debian package is made
# from it by debhelper (debian/, `bash scripts/dev.sh package`).
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CVVD_APP_ID org.cvvd.Cvvd)
set(data ${PROJECT_SOURCE_DIR}/data)
set(generated ${PROJECT_BINARY_DIR}/data)

# The links and the release notes (cvvd_metadata, the manual page's date and BUGS).
include(${PROJECT_SOURCE_DIR}/cmake/Metadata.cmake)

install(TARGETS cvvd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET cvvd_vulkan_stand_in)  # the free desktops' (app/platform/desktop)
  install(TARGETS cvvd_vulkan_stand_in LIBRARY DESTINATION ${CVVD_STAND_IN_DIR})
endif()
install(FILES ${data}/${CVVD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${CVVD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as drawn, and the PNGs rendered from the drawings at
# build time (CMakeLists.txt, cmake/Icons.cmake) at every size.
install(FILES ${data}/cvvd.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${CVVD_APP_ID}.svg)
if(TARGET cvvd_icons)
  foreach(size ${CVVD_ICON_SIZES})
    install(FILES ${CVVD_ICONS}/${size}/${CVVD_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

configure_file(${data}/cvvd.6.in ${generated}/cvvd.6 @ONLY)

install(FILES ${generated}/cvvd.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
