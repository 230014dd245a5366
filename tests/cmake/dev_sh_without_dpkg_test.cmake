# dev.sh on a system without Debian's dpkg and apt-get: one line that names
# the CMake route, and status 2, before it tries anything. Run with
# -DCVVD_SOURCE=the source tree -DCVVD_WORK=a folder of its own.
file(REMOVE_RECURSE ${CVVD_WORK})
file(MAKE_DIRECTORY ${CVVD_WORK})
# A PATH with only what the script needs to get that far.
foreach(tool bash dirname)
  find_program(path_${tool} ${tool} REQUIRED)
  file(CREATE_LINK ${path_${tool}} ${CVVD_WORK}/${tool} SYMBOLIC)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${CVVD_WORK}
                        ${path_bash} ${CVVD_SOURCE}/scripts/dev.sh quick
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "dev.sh ended with ${status}, not 2: ${err}")
endif()
string(REGEX MATCHALL "\n" ends "${err}")
list(LENGTH ends lines)
if(NOT lines EQUAL 1 OR NOT err MATCHES "cmake --preset release && cmake --build --preset release")
  message(FATAL_ERROR "dev.sh said, not in one line naming the CMake route: ${err}")
endif()
