# Plants each way of writing a wrong include into a small tree of layers and runs tests/layers.cmake on
# it: each must fail and name the file, and the tree without it must pass. Run by CTest:
#   cmake -DWORK_DIR=<empty folder> -P tests/layers-planted.cmake
set(check ${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
set(tree ${WORK_DIR}/src)

function(run_check result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${check}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/ui/Theme.h "#pragma once\n")
file(WRITE ${tree}/ui/Panel.cpp "#include \"ui/Theme.h\"\n#include \"Theme.h\"\n#include \"discovery/Scanner.h\"\n")
file(WRITE ${tree}/discovery/Scanner.h "#pragma once\n#include <QString>\n#include <vector>\n")
file(WRITE ${tree}/discovery/Scanner.cpp "#include \"Scanner.h\"\n#include \"../discovery/Scanner.h\"\n")
run_check(status out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "A tree whose includes follow the layers failed the check:\n${out}")
endif()

set(planted
    "discovery/Scanner.cpp|#include \"ui/Theme.h\""
    "discovery/Scanner.cpp|#include \"../ui/Theme.h\""
    "discovery/Scanner.cpp|#include <ui/Theme.h>"
    "discovery/Scanner.cpp|# include \"ui/Theme.h\""
    "discovery/Scanner.cpp|    #include \"ui/Theme.h\""
    "discovery/Scanner.cpp|#include\"ui/Theme.h\""
    "discovery/deeper/Part.cpp|#include \"../../ui/Theme.h\""
    "discovery/Part.hpp|#include \"ui/Theme.h\"")
set(failures "")
foreach(entry ${planted})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  set(saved "")
  if(EXISTS ${tree}/${file})
    file(READ ${tree}/${file} saved)
  endif()
  file(WRITE ${tree}/${file} "${saved}${line}\n")
  run_check(status out)
  if(saved STREQUAL "")
    file(REMOVE ${tree}/${file})
  else()
    file(WRITE ${tree}/${file} "${saved}")
  endif()
  string(FIND "${out}" "src/${file}" named)
  if(status EQUAL 0 OR named EQUAL -1)
    string(APPEND failures "\n  ${line} in src/${file} was not reported:\n${out}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "The layer check let wrong includes through:${failures}")
endif()
message(STATUS "Each planted include was reported")
