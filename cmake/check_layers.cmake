cmake_minimum_required(VERSION 3.25)
# Checks that every file of a core layer includes headers of its own layer and the layers below it
# only. Run as `cmake -DSOURCE_DIR=... -P check_layers.cmake`; fails listing each wrong include.
set(order base data indicators tradingindex screening settings analysis)
# Beside the core: the file writers, the generator and the importer may use data and base (the
# latter two the writers too), the data API's fetch the importer and what it uses, the plain
# reference the whole core.
set(allowed_marketfiles base data marketfiles)
set(allowed_samplemarket base data marketfiles samplemarket)
set(allowed_importer base data marketfiles importer)
set(allowed_fetch base data marketfiles importer fetch)
set(allowed_reference base data indicators tradingindex screening reference)

set(allowed "")
set(problems "")
foreach(layer IN LISTS order marketfiles samplemarket importer fetch reference)
  if(layer IN_LIST order)
    list(APPEND allowed ${layer})  # a core layer: its own and every layer below
  else()
    set(allowed ${allowed_${layer}})
  endif()
  file(GLOB files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" folder "${line}")
      if(folder STREQUAL line)
        continue()  # an include without a folder
      endif()
      if(NOT folder IN_LIST allowed)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(APPEND problems "  ${shown}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Includes from a layer the file may not use:\n${problems}")
endif()
