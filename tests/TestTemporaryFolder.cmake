# The tests' temporary folder, run as a script by ctest before the tests
# ("empty") and after them ("check"): whatever the check finds there a test
# left behind (a test program that ends removes its own folder, "rc-XXXXXX",
# whose ".program" names it); it is listed, the check fails, and the folder
# goes either way.
cmake_minimum_required(VERSION 3.22)

function(remove_folder folder)
  if(EXISTS "${folder}")
    # A test may have left folders that even their owner cannot list.
    execute_process(COMMAND chmod -R u+rwx "${folder}" OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE_RECURSE "${folder}")
  endif()
endfunction()

if(STEP STREQUAL "empty")
  remove_folder("${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
  return()
endif()

file(GLOB _left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*" "${FOLDER}/.*")
list(REMOVE_ITEM _left "." "..")
set(_lines "")
foreach(_entry IN LISTS _left)
  set(_line "${FOLDER}/${_entry}")
  if(EXISTS "${FOLDER}/${_entry}/.program")
    file(READ "${FOLDER}/${_entry}/.program" _program)
    string(APPEND _line " (the folder of ${_program})")
  endif()
  list(APPEND _lines "${_line}")
endforeach()
remove_folder("${FOLDER}")
if(_lines)
  list(JOIN _lines "\n  " _listed)
  message(FATAL_ERROR "Tests left these behind in their temporary folder:\n  ${_listed}")
endif()
