# The layers, held by the build (docs/architecture.md).
#
# Sources include headers by their folder ("sim/...", "canvas/...",
# "desktop/..."), but no target has the project root as an include folder:
# each library offers a folder of its own that holds just a link to its
# sources, and a target sees only the folders of what it links. So a file of
# one layer that includes a header of a layer above it does not compile.
#
# What a layer may not use at all is kept from it by folders of stand-ins,
# searched before the system's own: a header of the same name that stops the
# compiler with the rule. RULES NO_SDL keeps out SDL by any path to its
# headers; NO_PLATFORM keeps out what only one platform has (X11, Wayland,
# Windows, Emscripten, POSIX's shared memory and polling, and SDL_syswm.h,
# SDL's door to them), whose code goes in app/platform/NAME.

set(CVVD_FORBIDDEN ${PROJECT_BINARY_DIR}/forbidden)

# cvvd_include_folder(TARGET FOLDER NAME): TARGET offers FOLDER (relative to
# the source tree) to what links it, as NAME/.
function(cvvd_include_folder target folder name)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  if(NOT EXISTS ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${name} SYMBOLIC COPY_ON_ERROR)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# cvvd_stand_ins(RULE WHY HEADER...): the stand-ins for RULE, each HEADER
# (as included, "X11/Xlib.h") stopping the compiler with WHY.
function(cvvd_stand_ins rule why)
  foreach(header ${ARGN})
    set(file ${CVVD_FORBIDDEN}/${rule}/${header})
    if(NOT EXISTS ${file})
      file(WRITE ${file} "#error \"${why} (docs/architecture.md)\"\n")
    endif()
  endforeach()
endfunction()

# The headers under FOLDER, as included from its parent: PREFIX/...
function(cvvd_headers_under out folder prefix)
  set(found)
  if(IS_DIRECTORY ${folder})
    file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/*.h)
    foreach(f ${files})
      list(APPEND found ${prefix}/${f})
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(no_sdl_why "this layer of the program may not include SDL")
set(no_platform_why
    "shared code of the program may not include a platform's own header: that belongs in app/platform/NAME")
# SDL by <SDL2/...>: the layers without it have no other path to its headers.
set(sdl_headers)
get_target_property(sdl_folders SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
foreach(folder ${sdl_folders} ${SDL2_INCLUDE_DIRS})
  if(EXISTS ${folder}/SDL.h)
    cvvd_headers_under(sdl_headers ${folder} SDL2)
    break()
  endif()
endforeach()
cvvd_stand_ins(no_sdl "${no_sdl_why}" ${sdl_headers} SDL2/SDL.h)
find_path(CVVD_X11_HEADERS X11/Xlib.h)
cvvd_headers_under(x11_headers ${CVVD_X11_HEADERS}/X11 X11)
find_path(CVVD_WAYLAND_HEADERS wayland-client.h)
set(wayland_headers)
if(CVVD_WAYLAND_HEADERS)
  file(GLOB wayland_headers RELATIVE ${CVVD_WAYLAND_HEADERS} ${CVVD_WAYLAND_HEADERS}/wayland-*.h)
endif()
cvvd_stand_ins(no_platform "${no_platform_why}" X11/Xlib.h ${x11_headers} xcb/xcb.h xcb/shm.h
  wayland-client.h ${wayland_headers} SDL_syswm.h SDL2/SDL_syswm.h windows.h shellapi.h emscripten.h
  emscripten/emscripten.h emscripten/html5.h poll.h sys/poll.h sys/mman.h sys/ipc.h sys/shm.h
  dlfcn.h)

# cvvd_layer_rules(TARGET RULE...): keeps from TARGET's own sources what the
# rules forbid.
function(cvvd_layer_rules target)
  foreach(rule ${ARGN})
    if(rule STREQUAL "NO_SDL")
      target_include_directories(${target} BEFORE PRIVATE ${CVVD_FORBIDDEN}/no_sdl)
    elseif(rule STREQUAL "NO_PLATFORM")
      target_include_directories(${target} BEFORE PRIVATE ${CVVD_FORBIDDEN}/no_platform)
    else()
      message(FATAL_ERROR "cvvd_layer_rules: no rule ${rule}")
    endif()
  endforeach()
endfunction()

# cvvd_layer(NAME FOLDER FOLDER INCLUDE NAME [SEES LIBRARY...] [RULES RULE...]
#            SOURCES SOURCE...): the static library NAME of the sources in
# FOLDER, offered to what links it as INCLUDE/..., which sees the libraries
# it SEES and nothing the rules forbid. The probes of tests/CMakeLists.txt
# build a file as a source of the layer would be built.
function(cvvd_layer name)
  cmake_parse_arguments(layer "" "FOLDER;INCLUDE" "SEES;RULES;SOURCES" ${ARGN})
  list(TRANSFORM layer_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${layer_FOLDER}/)
  add_library(${name} STATIC ${layer_SOURCES})
  cvvd_include_folder(${name} ${layer_FOLDER} ${layer_INCLUDE})
  if(layer_SEES)
    target_link_libraries(${name} PUBLIC ${layer_SEES})
  endif()
  cvvd_layer_rules(${name} ${layer_RULES})
  set_target_properties(${name} PROPERTIES CVVD_SEES "${layer_SEES}" CVVD_RULES "${layer_RULES}"
    CVVD_INCLUDE ${PROJECT_BINARY_DIR}/include/${layer_INCLUDE})
endfunction()
