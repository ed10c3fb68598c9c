# What an installation holds, checked in a staging folder: every file at its
# place, the desktop entry, the MIME type and the metainfo against their
# rules, the viewer as the default for model files, the version that both
# programs, the metainfo and the changelog give, the manual pages through
# groff without a warning, and the thumbnailer entry's command, run as a file
# manager runs it, on a model file and on a file without polygons. Run by
# CTest with BUILD, SOURCE, VERSION and STAGE set.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${STAGE}"
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install into ${STAGE} failed")
endif()

foreach(path
    bin/quilmo bin/quilmo-cli
    share/applications/quilmo.desktop share/metainfo/org.quilmo.quilmo.metainfo.xml
    share/icons/hicolor/16x16/apps/quilmo.png share/icons/hicolor/32x32/apps/quilmo.png
    share/icons/hicolor/48x48/apps/quilmo.png share/icons/hicolor/256x256/apps/quilmo.png
    share/icons/hicolor/scalable/apps/quilmo.svg
    share/man/man1/quilmo.1.gz share/man/man1/quilmo-cli.1.gz
    share/doc/quilmo/copyright share/doc/quilmo/changelog.gz
    share/mime/packages/quilmo.xml
    share/thumbnailers/quilmo.thumbnailer
    share/bash-completion/completions/quilmo-cli share/quilmo/quilmo-cli-scan.schema.json)
  if(NOT EXISTS "${STAGE}/${path}")
    message(FATAL_ERROR "the installation holds no ${path}")
  endif()
endforeach()

# Runs a checker on a file; its complaints on either stream fail the check.
function(check_clean)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE said
                  ERROR_VARIABLE said)
  if(failed OR NOT said STREQUAL "")
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}:\n${said}")
  endif()
endfunction()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
check_clean("${DESKTOP_FILE_VALIDATE}" "${STAGE}/share/applications/quilmo.desktop")
# The entry hands the viewer the file to open, for the type it claims, and
# gives software searches words to find it by.
file(READ "${STAGE}/share/applications/quilmo.desktop" entry)
if(NOT entry MATCHES "\nExec=quilmo %f\n" OR NOT entry MATCHES "\nMimeType=application/x-quilmo-mdl;\n"
   OR NOT entry MATCHES "\nKeywords=[^\n]*MDL;")
  message(FATAL_ERROR "the desktop entry lacks Exec=quilmo %f, its MimeType or Keywords:\n${entry}")
endif()
find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND "${APPSTREAMCLI}" validate --pedantic --no-net --no-color
                        "${STAGE}/share/metainfo/org.quilmo.quilmo.metainfo.xml"
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed OR NOT said MATCHES "^(✔ )?Validation was successful.\n$")
  message(FATAL_ERROR "appstreamcli validate --pedantic:\n${said}")
endif()

# One version throughout: both programs, the newest release of the metainfo
# and of the changelog.
foreach(program quilmo quilmo-cli)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          "${STAGE}/bin/${program}" --version
                  OUTPUT_VARIABLE said RESULT_VARIABLE failed)
  if(failed OR NOT said STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version gave '${said}', not '${program} ${VERSION}'")
  endif()
endforeach()
file(READ "${STAGE}/share/metainfo/org.quilmo.quilmo.metainfo.xml" metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${metainfo}")
file(STRINGS "${SOURCE}/app/changelog" changelog LIMIT_COUNT 1)
if(NOT CMAKE_MATCH_1 STREQUAL VERSION OR NOT changelog MATCHES "^quilmo \\(${VERSION}\\) ")
  message(FATAL_ERROR "the newest release is '${CMAKE_MATCH_1}' in the metainfo and "
                      "'${changelog}' in the changelog, not ${VERSION}")
endif()
find_program(XMLLINT xmllint REQUIRED)
check_clean("${XMLLINT}" --noout "${STAGE}/share/mime/packages/quilmo.xml")
find_program(UPDATE_MIME update-mime-database REQUIRED)
execute_process(COMMAND "${UPDATE_MIME}" "${STAGE}/share/mime" RESULT_VARIABLE failed
                OUTPUT_VARIABLE said ERROR_VARIABLE said)
file(READ "${STAGE}/share/mime/globs2" globs)
if(failed OR NOT globs MATCHES "20:application/x-quilmo-mdl:\\*\\.mdl")
  message(FATAL_ERROR "update-mime-database did not take the MIME type: ${said}")
endif()
# The viewer opens model files, as xdg-mime finds it in the installed files
# alone, once the cache that a package's trigger makes is there.
find_program(UPDATE_DESKTOP update-desktop-database REQUIRED)
find_program(XDG_MIME xdg-mime REQUIRED)
check_clean("${UPDATE_DESKTOP}" "${STAGE}/share/applications")
file(MAKE_DIRECTORY "${STAGE}/home/config" "${STAGE}/home/data")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_CURRENT_DESKTOP --unset=KDE_FULL_SESSION
                        --unset=GNOME_DESKTOP_SESSION_ID --unset=DESKTOP_SESSION
                        "XDG_CONFIG_HOME=${STAGE}/home/config" "XDG_CONFIG_DIRS=${STAGE}/home/config"
                        "XDG_DATA_HOME=${STAGE}/home/data" "XDG_DATA_DIRS=${STAGE}/share"
                        "${XDG_MIME}" query default application/x-quilmo-mdl
                OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
if(failed OR NOT said STREQUAL "quilmo.desktop\n")
  message(FATAL_ERROR "xdg-mime query default application/x-quilmo-mdl gave '${said}'")
endif()
find_program(GROFF groff REQUIRED)
foreach(page quilmo.1 quilmo-cli.1)
  execute_process(COMMAND gzip -dc "${STAGE}/share/man/man1/${page}.gz"
                  COMMAND "${GROFF}" -ww -man -Tutf8
                  OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE failed)
  if(failed OR NOT said STREQUAL "")
    message(FATAL_ERROR "groff on ${page}:\n${said}")
  endif()
endforeach()

# The thumbnailer's Exec line with %s, %i and %o replaced, as file managers
# do, and the installed quilmo-cli found first on the path.
file(STRINGS "${STAGE}/share/thumbnailers/quilmo.thumbnailer" exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=" "" exec "${exec}")
# A model file gives its picture, into a new OUT and into the empty one that
# a thumbnail service makes; a file without polygons fails and writes none.
file(WRITE "${STAGE}/empty.mdl" "no polygons here")
file(WRITE "${STAGE}/made.png" "")
foreach(case "${SOURCE}/docs/house.mdl;house.png;0" "${SOURCE}/docs/house.mdl;made.png;0"
             "${STAGE}/empty.mdl;empty.png;1")
  list(GET case 0 model)
  list(GET case 1 name)
  list(GET case 2 expected)
  set(out "${STAGE}/${name}")
  string(REPLACE "%s" "128" command "${exec}")
  string(REPLACE "%i" "${model}" command "${command}")
  string(REPLACE "%o" "${out}" command "${command}")
  separate_arguments(command UNIX_COMMAND "${command}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${STAGE}/bin:$ENV{PATH}" ${command}
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(expected)
    if(NOT status EQUAL 1 OR EXISTS "${out}" OR NOT said MATCHES "no polygons")
      message(FATAL_ERROR "the thumbnailer's command on ${model} gave status ${status}: ${said}")
    endif()
    continue()
  endif()
  if(status OR NOT EXISTS "${out}")
    message(FATAL_ERROR "the thumbnailer's command failed on ${model}: ${said}")
  endif()
  # A PNG's width and height stand in its header, bytes 16 to 23.
  file(READ "${out}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 size)
  if(NOT size STREQUAL "0000008000000080")
    message(FATAL_ERROR "${out} is not 128 by 128 pixels: ${size}")
  endif()
endforeach()
# The completion of a command, of an option and of model file names.
file(MAKE_DIRECTORY "${STAGE}/complete/sub")
file(WRITE "${STAGE}/complete/a.mdl" "")
file(WRITE "${STAGE}/complete/B.MDL" "")
file(WRITE "${STAGE}/complete/notes.txt" "")
foreach(case "quilmo-cli th|thumbnail" "quilmo-cli render x --ma|--magnification"
             "quilmo-cli scan |B.MDL a.mdl sub")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 line)
  list(GET case 1 expected)
  execute_process(
    COMMAND bash "${SOURCE}/tests/install/complete.sh"
            "${STAGE}/share/bash-completion/completions/quilmo-cli" "${line}"
    WORKING_DIRECTORY "${STAGE}/complete" OUTPUT_VARIABLE got RESULT_VARIABLE failed)
  string(STRIP "${got}" got)
  if(failed OR NOT got STREQUAL expected)
    message(FATAL_ERROR "completing '${line}' gave '${got}', not '${expected}'")
  endif()
endforeach()
message(STATUS "the installation in ${STAGE} holds what it should")
