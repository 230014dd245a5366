# Where the installed program says it comes from: the homepage, the bug
# tracker and the screenshot, all the builder's to give at configure time;
# where one is not given, the files leave it out rather than make one up.
# And the release notes, made from CHANGELOG.md at build time. (The Debian
# package's maintainer is the source package's: cmake/DebianSource.cmake.)
# Included by cmake/Install.cmake.
#
# Sets the metainfo and manual page's generated parts, and the target
# cvvd_metadata, which makes ${generated}/org.cvvd.Cvvd.metainfo.xml.

set(CVVD_HOMEPAGE "" CACHE STRING "The program's homepage (http or https); empty: none is named")
set(CVVD_BUGS_URL "" CACHE STRING
  "Where users report bugs (http, https or mailto); empty: none is named")
set(CVVD_SCREENSHOT_URL "" CACHE STRING
  "Where docs/screenshot.png is served (http or https), for software centres; empty: none")

# What each lands in, a control field, XML and roff, must hold no more than
# it says: one line, no quotes, angle brackets or backslashes.
set(url_characters "[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+")
foreach(variable CVVD_HOMEPAGE CVVD_BUGS_URL CVVD_SCREENSHOT_URL)
  set(schemes "https?://")
  if(variable STREQUAL "CVVD_BUGS_URL")
    set(schemes "(https?://|mailto:)")
  endif()
  if(NOT ${variable} STREQUAL "" AND NOT ${variable} MATCHES "^${schemes}${url_characters}$")
    message(FATAL_ERROR
      "${variable} \"${${variable}}\" is not an address of the form ${schemes}...")
  endif()
endforeach()
# The metainfo's links and screenshot, only those given. None of the
# addresses holds <, > or ", so & is all XML needs escaped.
set(CVVD_METAINFO_LINKS "")
foreach(link "homepage;CVVD_HOMEPAGE" "bugtracker;CVVD_BUGS_URL")
  list(GET link 0 type)
  list(GET link 1 variable)
  if(NOT ${variable} STREQUAL "")
    string(REPLACE "&" "&amp;" url "${${variable}}")
    string(APPEND CVVD_METAINFO_LINKS "  <url type=\"${type}\">${url}</url>\n")
  endif()
endforeach()
set(CVVD_METAINFO_SCREENSHOTS "")
if(NOT CVVD_SCREENSHOT_URL STREQUAL "")
  string(REPLACE "&" "&amp;" url "${CVVD_SCREENSHOT_URL}")
  string(CONCAT CVVD_METAINFO_SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The linkage after six revolutions, with their lift traces</caption>\n"
    "      <image>${url}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()

# The manual page: where to report bugs, where that was given.
set(CVVD_MAN_BUGS "")
if(NOT CVVD_BUGS_URL STREQUAL "")
  set(CVVD_MAN_BUGS ".PP\nReport bugs in the\n.UR ${CVVD_BUGS_URL}\nbug tracker\n.UE .\n")
endif()

# The manual page's date: the newest release's in CHANGELOG.md, unless
# SOURCE_DATE_EPOCH gives the date of the source built (string(TIMESTAMP)
# honours it). CHANGELOG.md's form is cmake/Version.cmake's to check.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md released REGEX "^## \\[[0-9]")
list(GET released 0 newest)
string(REGEX REPLACE "^.* - " "" CVVD_MAN_DATE "${newest}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP CVVD_MAN_DATE "%Y-%m-%d" UTC)
endif()
# What the notes date a snapshot with: its commit's time.
set(notes_time "${CVVD_COMMIT_TIME}")
if(notes_time STREQUAL "")
  string(TIMESTAMP notes_time "%s" UTC)
endif()

# The release notes, made again whenever CHANGELOG.md changes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(notes ${PROJECT_SOURCE_DIR}/cmake/release_notes.py)
set(changes ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
configure_file(${data}/${CVVD_APP_ID}.metainfo.xml.in ${generated}/${CVVD_APP_ID}.metainfo.in.xml
  @ONLY)
add_custom_command(OUTPUT ${generated}/${CVVD_APP_ID}.metainfo.xml
  COMMAND Python3::Interpreter ${notes} appstream ${changes}
          ${generated}/${CVVD_APP_ID}.metainfo.in.xml ${generated}/${CVVD_APP_ID}.metainfo.xml
          ${CVVD_VERSION} ${notes_time}
  DEPENDS ${notes} ${changes} ${generated}/${CVVD_APP_ID}.metainfo.in.xml
  COMMENT "Writing the AppStream metadata with the release notes"
  VERBATIM)
set(metadata ${generated}/${CVVD_APP_ID}.metainfo.xml)
add_custom_target(cvvd_metadata ALL DEPENDS ${metadata})
