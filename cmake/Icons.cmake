# The program's icon as PNGs, rendered at build time from its drawings so
# that the two cannot drift apart: data/cvvd.svg from 48 pixels up, and
# below that data/cvvd-small.svg, drawn again for small sizes with fewer and
# thicker strokes on the pixel grid. Rendering needs rsvg-convert (Debian:
# librsvg2-bin); callers look at CVVD_RSVG_CONVERT first.
find_program(CVVD_RSVG_CONVERT rsvg-convert)

# cvvd_render_icon(SIZE OUTPUT): the rule that makes OUTPUT, the SIZE x SIZE
# pixel PNG, from the drawing for that size.
function(cvvd_render_icon size output)
  if(NOT CVVD_RSVG_CONVERT)
    message(FATAL_ERROR "cvvd_render_icon: rsvg-convert not found (Debian: librsvg2-bin)")
  endif()
  set(drawing ${PROJECT_SOURCE_DIR}/data/cvvd.svg)
  if(size LESS 48)
    set(drawing ${PROJECT_SOURCE_DIR}/data/cvvd-small.svg)
  endif()
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CVVD_RSVG_CONVERT} -w ${size} -h ${size} -o ${output} ${drawing}
    DEPENDS ${drawing}
    COMMENT "Rendering the ${size} pixel icon")
endfunction()
