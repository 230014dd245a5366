# The tests of what `dev.sh package` makes (label installed) and of the
# arm64 build (label arm64): they take what the scripts built and prepared.
# They are there in a build configured with CVVD_PACKAGE_TESTS (package.sh
# does) or CVVD_HOST_POINTS (arm64.sh), never in the package's own build,
# and the test presets leave them to ctest -L installed and ctest -L arm64.
# Included by tests/CMakeLists.txt.
option(CVVD_PACKAGE_TESTS "The tests of the Debian packages in CVVD_DEBIAN_OUT" OFF)

# Where scripts/package.sh leaves the packages, and scripts/chroot.sh its chroots.
set(CVVD_DEBIAN_OUT ${PROJECT_SOURCE_DIR}/build/debian CACHE PATH
  "The folder of the Debian packages the installed tests check")
if(DEFINED ENV{XDG_CACHE_HOME})
  set(chroots $ENV{XDG_CACHE_HOME}/cvvd/chroots)
else()
  set(chroots $ENV{HOME}/.cache/cvvd/chroots)
endif()
set(CVVD_CHROOTS ${chroots} CACHE PATH "The chroots scripts/chroot.sh makes")
set(tests ${PROJECT_SOURCE_DIR}/tests)
set(points "CVVD_POINTS=$<TARGET_FILE:cvvd_expected_points>")

# cvvd_package_test(NAME LABELS COMMAND...): a test of the packages in CVVD_DEBIAN_OUT,
# each named by its architecture as @amd64@, @arm64@ or @armhf@ in COMMAND.
function(cvvd_package_test name labels)
  set(command ${ARGN})
  foreach(arch amd64 arm64 armhf)
    list(TRANSFORM command REPLACE "@${arch}@" "${CVVD_DEBIAN_OUT}/cvvd_${arch}.deb")
  endforeach()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600 ENVIRONMENT "${points}")
endfunction()

if(CVVD_PACKAGE_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT EMSCRIPTEN)
  set(check ${tests}/packages/check_package.sh)
  # lintian on the source and binary packages; the validators on the package's files.
  cvvd_package_test(installed.lintian installed ${check} lintian ${CVVD_DEBIAN_OUT})
  cvvd_package_test(installed.validators installed ${check} validate @amd64@)
  # The package's own tree, unpacked, with the program run from it; for arm64 and armhf
  # under qemu-user, with the build chroot's libraries of that architecture.
  cvvd_package_test(installed.unpacked.amd64 installed
    ${check} unpacked @amd64@ ${CVVD_PYTHON} ${tests}/program/installed_test.py)
  foreach(arch arm64 armhf)
    cvvd_package_test(installed.unpacked.${arch} "installed;arm64"
      ${check} unpacked @${arch}@ ${CVVD_PYTHON} ${tests}/program/installed_test.py
      ${CVVD_CHROOTS}/bookworm-build)
  endforeach()
  # Installed with apt on every Debian release users run, and run there.
  foreach(suite bookworm trixie)
    cvvd_package_test(installed.${suite} installed
      ${CVVD_PYTHON} ${tests}/packages/chroot_test.py ${suite} @amd64@)
  endforeach()
  set_tests_properties(installed.bookworm installed.trixie PROPERTIES RESOURCE_LOCK chroots)
endif()

# The arm64 build's program in a real window under qemu-user, its picture
# compared with where this machine's build puts the curve and the trace
# (CVVD_HOST_POINTS, given by scripts/arm64.sh).
set(CVVD_HOST_POINTS "" CACHE FILEPATH "This machine's cvvd_expected_points, for the arm64 build")
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CROSSCOMPILING_EMULATOR
    AND CVVD_HOST_POINTS)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  foreach(script window_test animation_window_test)
    add_test(NAME arm64.${script} COMMAND ${CVVD_PYTHON} ${tests}/program/${script}.py -v)
    set_tests_properties(arm64.${script} PROPERTIES LABELS "arm64;window" TIMEOUT 300
      ENVIRONMENT "CVVD_PROGRAM=$<TARGET_FILE:cvvd>;CVVD_POINTS=${CVVD_HOST_POINTS};CVVD_ICONS=${CVVD_ICONS};CVVD_EMULATOR=${emulator}")
  endforeach()
endif()

# The release's signatures, with a throwaway key and certificate.
if(CVVD_PACKAGE_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT EMSCRIPTEN)
  add_test(NAME installed.signing COMMAND ${CVVD_PYTHON} ${tests}/packages/signing_test.py -v)
  set_tests_properties(installed.signing PROPERTIES LABELS installed TIMEOUT 120)
endif()
