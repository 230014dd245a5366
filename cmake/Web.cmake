# The page, in the Emscripten build: the page's files put together by
# web/assemble.py (the served folder, cvvd-web.zip, cvvd-VERSION.html), the
# folders the counting and measuring pages are served from, and the page's
# suites as tests with the label web (ctest --preset web), one an engine,
# run side by side.
if(NOT EMSCRIPTEN)
  return()
endif()

# The caption's one place, the main window's header, wherever app/ keeps it.
file(GLOB_RECURSE caption_header ${PROJECT_SOURCE_DIR}/app/main_window.h
  ${PROJECT_SOURCE_DIR}/app/*/main_window.h)
list(LENGTH caption_header found)
if(NOT found EQUAL 1 OR NOT CVVD_RSVG_CONVERT)
  message(FATAL_ERROR "the page needs the main window's header (found: ${caption_header}) "
    "and rsvg-convert (Debian: librsvg2-bin)")
endif()

set(CVVD_SINGLE_PAGE ${PROJECT_BINARY_DIR}/cvvd-${CVVD_VERSION}.html)
set(page_sources)
foreach(file index.html page.css page.js sw.js manifest.webmanifest assemble.py)
  list(APPEND page_sources ${PROJECT_SOURCE_DIR}/web/${file})
endforeach()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/cvvd-web.zip ${CVVD_SINGLE_PAGE}
  COMMAND ${CVVD_PYTHON} ${PROJECT_SOURCE_DIR}/web/assemble.py ${PROJECT_BINARY_DIR}
          ${CVVD_VERSION} ${caption_header} ${CVVD_RSVG_CONVERT} $<TARGET_FILE:cvvd>
          $<TARGET_FILE_DIR:cvvd>/cvvd.wasm
  DEPENDS cvvd ${page_sources} ${caption_header} ${PROJECT_SOURCE_DIR}/data/cvvd.svg
  COMMENT "Putting the page together: cvvd-web.zip and cvvd-${CVVD_VERSION}.html")
add_custom_target(cvvd_page ALL DEPENDS ${PROJECT_BINARY_DIR}/cvvd-web.zip ${CVVD_SINGLE_PAGE})

# What the pace test serves (the counting build) and what bench/measure_page.py
# compares: the page, the floor build's page, the least drawing's, and the
# plain floor page.
if(TARGET cvvd_counting)
  add_custom_target(cvvd_page_measuring ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory counting measure
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/tests/web/counting.html
            bench/cvvd_counting.js bench/cvvd_counting.wasm counting/
    COMMAND ${CMAKE_COMMAND} -E copy_directory zip measure
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/bench/floor.html
            ${PROJECT_SOURCE_DIR}/bench/raf_floor.html bench/cvvd_floor.js bench/cvvd_floor.wasm
            bench/cvvd_least.js bench/cvvd_least.wasm measure/
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS cvvd_page cvvd_counting cvvd_floor cvvd_least
    VERBATIM)
endif()

# The suites compare the page's picture with where the Linux program puts
# the curve and the trace: its expected-points tool, built by a Linux build.
set(CVVD_WEB_POINTS ${PROJECT_SOURCE_DIR}/build/release/tests/cvvd_expected_points CACHE FILEPATH
  "The expected-points tool of a Linux build, for the page's tests")
enable_testing()
function(cvvd_page_suite name engine)
  add_test(NAME web.${name} COMMAND ${CVVD_PYTHON} ${PROJECT_SOURCE_DIR}/tests/web/web_test.py
    --engine=${engine} ${PROJECT_BINARY_DIR}/cvvd-web.zip ${PROJECT_BINARY_DIR}/counting -v ${ARGN})
  set_tests_properties(web.${name} PROPERTIES LABELS web TIMEOUT 600
    ENVIRONMENT
    "CVVD_POINTS=${CVVD_WEB_POINTS};CVVD_SINGLE_PAGE=${CVVD_SINGLE_PAGE};CVVD_VERSION=${CVVD_VERSION}")
endfunction()
# Chromium's own cases (other ratios, screens, a phone, offline and updates)
# beside its share of the common ones; the pace alone at the end, on a
# machine left quiet.
cvvd_page_suite(chromium chromium AtRatio1 AtRatio2 Keyboard ReducedMotion FromDisk Files)
cvvd_page_suite(chromium_only chromium Phone OtherRatios Screens Offline Updates)
cvvd_page_suite(firefox firefox)
cvvd_page_suite(webkit webkit)
cvvd_page_suite(pace chromium PaceTest)
set_tests_properties(web.pace PROPERTIES RUN_SERIAL ON)
