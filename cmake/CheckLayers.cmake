# The layer check: a folder of a lower layer never includes a header of a higher one.
#   cmake -DSOURCE_DIR=<the src folder> -P CheckLayers.cmake
# Layers, lowest first; a layer folder that does not exist (yet) is skipped. Fails with one line
# per offending include.
set(layers shared model database analysis measurement outputs video server)
if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR names no folder: '${SOURCE_DIR}'")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(violations 0)
set(checked 0)
list(LENGTH layers layerCount)
math(EXPR lastLayer "${layerCount} - 1")
foreach(i RANGE ${lastLayer})
  list(GET layers ${i} layer)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${layer}")
    continue()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false
       "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.hpp"
       "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.cc")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "[<\"]([a-z]+)/([^>\"]*)" found "${line}")
      list(FIND layers "${CMAKE_MATCH_1}" j)
      if(j GREATER i)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
        message("${where}: includes ${CMAKE_MATCH_1}/${CMAKE_MATCH_2}, but ${CMAKE_MATCH_1} lies above ${layer}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) of a higher layer (order: ${layers})")
endif()
message("layers kept: ${checked} files checked")
