# The icon's pictures, rendered at build time from the project's one drawing
# of it, so that none can drift from it (Debian: librsvg2-bin).
find_program(CVVD_RSVG_CONVERT rsvg-convert)

# cvvd_render_icon(SIZE OUTPUT): the rule that makes OUTPUT, the icon as a
# PNG of SIZE by SIZE pixels.
function(cvvd_render_icon size output)
  get_filename_component(folder ${output} DIRECTORY)
  set(drawing ${PROJECT_SOURCE_DIR}/data/cvvd.svg)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CVVD_RSVG_CONVERT} -w ${size} -h ${size} -o ${output} ${drawing}
    DEPENDS ${drawing}
    COMMENT "Rendering the ${size} pixel icon")
endfunction()
