# The version a build of each commit carries (cmake/Version.cmake), in a
# history made here: only the commit that makes CHANGELOG.md's newest
# section, with nothing under Unreleased, is the release; every other is a
# snapshot that sorts between that release and the next; the source
# release's VERSION file says the same without the history.
#   cmake -DCVVD_SOURCE=FOLDER -DWORK=FOLDER -P tests/cmake/version_test.cmake
set(repo ${WORK}/version-test)
file(REMOVE_RECURSE ${repo})
file(MAKE_DIRECTORY ${repo})

function(git)
  execute_process(COMMAND git -C ${repo} -c user.name=Test -c user.email=test@cvvd.invalid ${ARGN}
    OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(git_out "${out}" PARENT_SCOPE)
endfunction()

cmake_minimum_required(VERSION 3.25)

# commit(CHANGELOG...): a commit whose CHANGELOG.md has these lines.
function(commit)
  list(JOIN ARGN "\n" text)
  file(WRITE ${repo}/CHANGELOG.md "# Changelog\n\n${text}\n")
  file(APPEND ${repo}/other.txt "a change\n")
  git(add -A)
  git(commit -q -m change)
endfunction()

# check(VERSION RELEASE WINDOWS [FOLDER]): what cmake/Version.cmake says of FOLDER (the history's
# head unless given); @HEAD@ in VERSION is the head's first ten digits.
function(check version release windows)
  set(folder ${repo})
  if(ARGN)
    set(folder ${ARGN})
  endif()
  git(rev-parse HEAD)
  string(SUBSTRING ${git_out} 0 10 head)
  string(REPLACE "@HEAD@" ${head} version ${version})
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${folder} -P ${CVVD_SOURCE}/cmake/Version.cmake
    OUTPUT_VARIABLE fields ERROR_VARIABLE errors COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" fields "${fields}")
  foreach(field IN LISTS fields)
    if(field MATCHES "^([A-Z_]+)=(.*)$")
      set(got_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(NOT "${got_VERSION} ${got_RELEASE} ${got_WINDOWS_VERSION}" STREQUAL
      "${version} ${release} ${windows}")
    message(SEND_ERROR "wanted ${version} (release ${release}, ${windows}), got:\n${fields}${errors}")
  endif()
  set(last_version ${version} PARENT_SCOPE)
endfunction()

git(init -q)
commit("## [Unreleased]" "" "## [1.0.0] - 2026-12-18" "" "### Added" "" "- One window.")
check(1.0.0 ON 1.0.0.0)
set(release ${last_version})
commit("## [Unreleased]" "" "## [1.0.0] - 2026-12-18" "" "### Added" "" "- One window.")
check(1.0.0+git1.@HEAD@ OFF 1.0.0.1)
set(first ${last_version})
commit("## [Unreleased]" "" "### Fixed" "" "- A fault." "" "## [1.0.0] - 2026-12-18" ""
  "### Added" "" "- One window.")
check(1.0.0+git2.@HEAD@ OFF 1.0.0.2)
set(second ${last_version})
# A section made while Unreleased still lists a change is no release.
commit("## [Unreleased]" "" "### Fixed" "" "- Another." "" "## [1.1.0] - 2027-01-20" ""
  "### Fixed" "" "- A fault." "" "## [1.0.0] - 2026-12-18" "" "### Added" "" "- One window.")
check(1.1.0+git0.@HEAD@ OFF 1.1.0.0)
git(reset -q --hard HEAD~1)
commit("## [Unreleased]" "" "## [1.1.0] - 2027-01-20" "" "### Fixed" "" "- A fault." ""
  "## [1.0.0] - 2026-12-18" "" "### Added" "" "- One window.")
check(1.1.0 ON 1.1.0.0)
set(next ${last_version})

# Each sorts after the one before, for dpkg as for AppStream and people.
find_program(dpkg dpkg)
if(dpkg)
  foreach(pair "${release};${first}" "${first};${second}" "${second};${next}")
    list(GET pair 0 older)
    list(GET pair 1 newer)
    execute_process(COMMAND ${dpkg} --compare-versions ${older} lt ${newer} RESULT_VARIABLE not)
    if(not)
      message(SEND_ERROR "dpkg does not sort ${older} before ${newer}")
    endif()
  endforeach()
endif()

# The source release: no history, the VERSION it was made with.
set(copy ${WORK}/version-test-copy)
file(REMOVE_RECURSE ${copy})
file(MAKE_DIRECTORY ${copy})
file(COPY ${repo}/CHANGELOG.md DESTINATION ${copy})
file(WRITE ${copy}/VERSION "version=1.1.0+git7.0123456789\ncommit=0123456789abcdef\ntime=1800000000\n")
check(1.1.0+git7.0123456789 OFF 1.1.0.7 ${copy})
file(WRITE ${copy}/VERSION "version=1.1.0\ncommit=0123456789abcdef\ntime=1800000000\n")
check(1.1.0 ON 1.1.0.0 ${copy})
