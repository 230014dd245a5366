# The version a build carries, from CHANGELOG.md, its one source, and the
# commit it is built from. A release is the commit that gives CHANGELOG.md
# its newest section (## [X.Y.Z] - DATE) and leaves nothing under
# Unreleased: that commit alone is X.Y.Z. Every other commit is a snapshot,
# X.Y.Z+gitN.HASH, N commits after the release X.Y.Z, HASH the first ten
# digits of its own: it sorts after X.Y.Z and before any later version, for
# dpkg, AppStream and people alike. Where there is no git history (the
# source release), the file VERSION at the top of the source, written when
# it was made, says the same.
#
# Included before project(), it sets:
#   CVVD_VERSION          the version, release or snapshot
#   CVVD_RELEASE_VERSION  X.Y.Z, the newest release in CHANGELOG.md (project()'s)
#   CVVD_RELEASE          ON for a release build
#   CVVD_SNAPSHOT_COUNT   N (0 for a release)
#   CVVD_COMMIT           the commit's full hash, empty where unknown
#   CVVD_COMMIT_TIME      the commit's time (seconds since 1970), empty where unknown
#   CVVD_WINDOWS_VERSION  X.Y.Z.N, the four numbers Windows keeps
# Run as a script, `cmake -P cmake/Version.cmake` prints them as NAME=VALUE
# lines (-DSOURCE=FOLDER for another checkout).

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(cvvd_running_alone ON)
endif()
if(DEFINED SOURCE)
  set(cvvd_source ${SOURCE})
elseif(cvvd_running_alone)
  get_filename_component(cvvd_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
else()
  set(cvvd_source ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# cvvd_changelog(RELEASE_OUT UNRELEASED_OUT): the newest release's version,
# and whether anything is listed under Unreleased.
function(cvvd_changelog release_out unreleased_out)
  file(STRINGS ${cvvd_source}/CHANGELOG.md lines REGEX "^(## |- )")
  set(section "")
  set(unreleased OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^## \\[Unreleased\\]")
      set(section unreleased)
    elseif(line MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - [0-9]+-[0-9]+-[0-9]+$")
      set(${release_out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      set(${unreleased_out} ${unreleased} PARENT_SCOPE)
      return()
    elseif(line MATCHES "^## ")
      message(FATAL_ERROR "CHANGELOG.md: \"${line}\" is neither \"## [Unreleased]\" nor "
        "\"## [X.Y.Z] - YYYY-MM-DD\"")
    elseif(section STREQUAL "unreleased")
      set(unreleased ON)
    endif()
  endforeach()
  message(FATAL_ERROR "CHANGELOG.md has no release (\"## [X.Y.Z] - YYYY-MM-DD\")")
endfunction()

function(cvvd_git out)
  execute_process(COMMAND ${CVVD_GIT} -C ${cvvd_source} ${ARGN} RESULT_VARIABLE failed
    OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "git ${ARGN}: ${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

cvvd_changelog(CVVD_RELEASE_VERSION cvvd_unreleased)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cvvd_source}/CHANGELOG.md)
find_program(CVVD_GIT git)
set(CVVD_COMMIT "")
set(CVVD_COMMIT_TIME "")
if(EXISTS ${cvvd_source}/VERSION)
  # The source release: what the commit it was made from said.
  file(STRINGS ${cvvd_source}/VERSION fields)
  foreach(field IN LISTS fields)
    if(field MATCHES "^(version|commit|time)=(.*)$")
      set(cvvd_made_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(CVVD_VERSION ${cvvd_made_version})
  set(CVVD_COMMIT ${cvvd_made_commit})
  set(CVVD_COMMIT_TIME ${cvvd_made_time})
  set(CVVD_SNAPSHOT_COUNT 0)
  if(CVVD_VERSION MATCHES "^${CVVD_RELEASE_VERSION}\\+git([0-9]+)\\.[0-9a-f]+$")
    set(CVVD_SNAPSHOT_COUNT ${CMAKE_MATCH_1})
  elseif(NOT CVVD_VERSION STREQUAL CVVD_RELEASE_VERSION)
    message(FATAL_ERROR "VERSION says \"${CVVD_VERSION}\", which is neither CHANGELOG.md's "
      "${CVVD_RELEASE_VERSION} nor a snapshot after it")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cvvd_source}/VERSION)
elseif(CVVD_GIT AND EXISTS ${cvvd_source}/.git)
  cvvd_git(CVVD_COMMIT rev-parse HEAD)
  cvvd_git(CVVD_COMMIT_TIME log -1 --format=%ct HEAD)
  # The commit that made the release's section, the oldest that added its heading.
  string(REPLACE "." "\\." escaped ${CVVD_RELEASE_VERSION})
  cvvd_git(made log --format=%H --pickaxe-regex "-S^## \\[${escaped}\\]" HEAD -- CHANGELOG.md)
  if(made STREQUAL "")
    message(FATAL_ERROR "No commit adds CHANGELOG.md's \"## [${CVVD_RELEASE_VERSION}]\": "
      "the version needs the history back to that commit (a shallow clone has less)")
  endif()
  string(REGEX REPLACE ".*\n" "" made "${made}")
  cvvd_git(CVVD_SNAPSHOT_COUNT rev-list --count ${made}..HEAD)
  if(CVVD_SNAPSHOT_COUNT EQUAL 0 AND NOT cvvd_unreleased)
    set(CVVD_VERSION ${CVVD_RELEASE_VERSION})
  else()
    string(SUBSTRING ${CVVD_COMMIT} 0 10 short)
    set(CVVD_VERSION ${CVVD_RELEASE_VERSION}+git${CVVD_SNAPSHOT_COUNT}.${short})
  endif()
  # Configured again when the checkout moves to another commit.
  cvvd_git(git_dir rev-parse --absolute-git-dir)
  if(EXISTS ${git_dir}/logs/HEAD)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
  endif()
else()
  # Neither: a copy of the files alone. Not the release, and no commit to name.
  set(CVVD_SNAPSHOT_COUNT 0)
  set(CVVD_VERSION ${CVVD_RELEASE_VERSION}+unknown)
  message(WARNING "Neither git history nor a VERSION file: the build calls itself "
    "${CVVD_VERSION}")
endif()

if(CVVD_VERSION STREQUAL CVVD_RELEASE_VERSION)
  set(CVVD_RELEASE ON)
else()
  set(CVVD_RELEASE OFF)
endif()
if(CVVD_SNAPSHOT_COUNT GREATER 65535)
  message(FATAL_ERROR "${CVVD_SNAPSHOT_COUNT} commits since the release: more than Windows' "
    "version numbers hold; release again")
endif()
set(CVVD_WINDOWS_VERSION ${CVVD_RELEASE_VERSION}.${CVVD_SNAPSHOT_COUNT})

if(cvvd_running_alone)
  foreach(name VERSION RELEASE_VERSION RELEASE SNAPSHOT_COUNT COMMIT COMMIT_TIME WINDOWS_VERSION)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${name}=${CVVD_${name}}")
  endforeach()
endif()
