cmake_minimum_required(VERSION 3.25)
# Checks that every C++ source file of the project is formatted as .clang-format says. Run as
# `cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P check_format.cmake`; fails listing the files that
# clang-format would change. `clang-format -i FILE` formats one.
file(GLOB_RECURSE files
  ${SOURCE_DIR}/analysis/*.cpp ${SOURCE_DIR}/analysis/*.h
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h
  ${SOURCE_DIR}/base/*.cpp ${SOURCE_DIR}/base/*.h
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h
  ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/cli/*.h
  ${SOURCE_DIR}/cmake/*.cpp
  ${SOURCE_DIR}/data/*.cpp ${SOURCE_DIR}/data/*.h
  ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/*.h
  ${SOURCE_DIR}/importer/*.cpp ${SOURCE_DIR}/importer/*.h
  ${SOURCE_DIR}/indicators/*.cpp ${SOURCE_DIR}/indicators/*.h
  ${SOURCE_DIR}/marketfiles/*.cpp ${SOURCE_DIR}/marketfiles/*.h
  ${SOURCE_DIR}/reference/*.cpp ${SOURCE_DIR}/reference/*.h
  ${SOURCE_DIR}/samplemarket/*.cpp ${SOURCE_DIR}/samplemarket/*.h
  ${SOURCE_DIR}/screening/*.cpp ${SOURCE_DIR}/screening/*.h
  ${SOURCE_DIR}/settings/*.cpp ${SOURCE_DIR}/settings/*.h
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/tradingindex/*.cpp ${SOURCE_DIR}/tradingindex/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  # One line per file that clang-format would change.
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" lines "${errors}")
  set(unformatted "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error.*" "" file "${line}")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    list(APPEND unformatted ${shown})
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  list(JOIN unformatted "\n  " shown)
  message(FATAL_ERROR "Not formatted as .clang-format says (clang-format -i FILE mends it):\n  "
                      "${shown}\n${errors}")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted")
