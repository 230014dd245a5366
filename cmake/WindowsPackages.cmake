# Run by the target cvvd_packages (cmake -P, with what cmake/Windows.cmake
# passes): the folder a Windows user gets, cvvd-VERSION/, with the stripped
# program and library and the texts; zipped as cvvd-windows-x86_64.zip, and
# packed by wixl (msitools) as the Windows Installer package
# cvvd-VERSION-x64.msi. Made again from the same build, both have the same
# bytes: the files' times, and the binaries' own time stamps, are
# SOURCE_DATE_EPOCH's where it is set, else the last commit's; the order of
# the files is fixed, and so are the package's codes.
cmake_minimum_required(VERSION 3.22)

set(epoch $ENV{SOURCE_DATE_EPOCH})
if(NOT epoch MATCHES "^[0-9]+$")
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch 315532800)  # 1980-01-01, the earliest time a zip holds
endif()

set(packages ${OUT}/packages)
set(name cvvd-${VERSION})
set(folder ${packages}/${name})
file(REMOVE_RECURSE ${packages})
file(MAKE_DIRECTORY ${folder})

# In the order the zip lists them.
set(files cvvd.exe SDL2.dll README.txt LICENSE.txt SDL2-LICENSE.txt)
foreach(binary PROGRAM LIBRARY)
  get_filename_component(file ${${binary}} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          ${STRIP} --strip-all -o ${folder}/${file} ${${binary}}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Signed where the builder gave a certificate (scripts/sign.sh says which).
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                        bash ${SOURCE}/scripts/sign.sh authenticode ${folder}/cvvd.exe
                        ${folder}/SDL2.dll
                COMMAND_ERROR_IS_FATAL ANY)
foreach(text README.txt LICENSE.txt SDL2-LICENSE.txt)
  file(COPY_FILE ${TEXTS}/${text} ${folder}/${text})
endforeach()
file(COPY_FILE ${ICON} ${packages}/cvvd.ico)

set(entries ${name}/)
foreach(file ${files})
  file(CHMOD ${folder}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND entries ${name}/${file})
endforeach()
file(CHMOD ${folder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND touch -d @${epoch} ${entries} cvvd.ico WORKING_DIRECTORY ${packages}
  COMMAND_ERROR_IS_FATAL ANY)

# -X: no extra fields (owners, times beyond the one); the times as UTC.
set(zip ${OUT}/cvvd-windows-x86_64.zip)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -9 -q ${zip} ${entries}
  WORKING_DIRECTORY ${packages} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Made ${zip}")

if(NOT WIXL OR NOT MSIBUILD)
  message(STATUS "wixl or msibuild (msitools) not found: no Windows Installer package")
  return()
endif()
# The product's code is the version's own, so that a newer version's
# package replaces it (MajorUpgrade); the package's code is its contents'
# (wixl ignores Package/@Id: msi_summary.py sets it).
set(namespace 5A809351-9D28-4F8C-A31F-6C3F2C26CEEA)
string(UUID product NAMESPACE ${namespace} NAME "product ${VERSION}" TYPE SHA1 UPPER)
set(contents "${VERSION}")
foreach(file ${files})
  file(SHA256 ${folder}/${file} hash)
  string(APPEND contents " ${file} ${hash}")
endforeach()
file(SHA256 ${SOURCE}/windows/cvvd.wxs hash)
string(UUID package NAMESPACE ${namespace} NAME "package ${contents} ${hash}" TYPE SHA1 UPPER)
set(msi ${OUT}/cvvd-${VERSION}-x64.msi)
# One package in the folder: another version's, made before, would be taken
# for this one's.
file(GLOB made ${OUT}/cvvd-*-x64.msi)
if(made)
  file(REMOVE ${made})
endif()
# wixl wants the files' places relative to where it runs.
# Windows Installer's versions are numbers: NUMBERS, the version mapped.
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                        ${WIXL} -a x64 -D Version=${NUMBERS} -D ProductCode=${product}
                        -D Files=${name} -o ${msi}
                        ${SOURCE}/windows/cvvd.wxs
                WORKING_DIRECTORY ${packages} COMMAND_ERROR_IS_FATAL ANY)
# What wixl leaves out: the versions of the program and the library (so that
# an installer replaces them only with newer ones), and that a snapshot,
# whose version differs from its release's only in the fourth number, which
# Windows Installer does not compare, replaces one of the same release.
# (The attributes are part of the row's key: the row is made again.)
file(STRINGS ${SOURCE}/windows/cvvd.wxs upgrade_code REGEX "UpgradeCode=")
string(REGEX REPLACE ".*UpgradeCode=\"([-0-9A-F]+)\".*" "{\\1}" upgrade_code "${upgrade_code}")
set(queries
  "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
  "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${NUMBERS}', 513, 'WIX_UPGRADE_DETECTED')")
foreach(binary cvvd.exe SDL2.dll)
  execute_process(COMMAND ${PYTHON} ${SOURCE}/cmake/pe_version.py ${folder}/${binary}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE " " ";" found "${found}")
  list(GET found 0 file_version)
  list(GET found 1 language)
  list(APPEND queries "UPDATE `File` SET `Version` = '${file_version}', `Language` = '${language}' WHERE `File` = '${binary}'")
endforeach()
foreach(query ${queries})
  execute_process(COMMAND ${MSIBUILD} ${msi} -q ${query} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# What wixl leaves to chance: the package's code and its times.
execute_process(COMMAND ${PYTHON} ${SOURCE}/cmake/msi_summary.py ${msi} ${package} ${epoch}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                        bash ${SOURCE}/scripts/sign.sh authenticode ${msi}
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Made ${msi}")
