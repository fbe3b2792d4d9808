# Writes the header that names the application's build number, at every
# build: the RC_BUILD_NUMBER setting when the build gives one, else the
# number of commits of the checked-out history, so that two builds of the
# same version made from different commits tell themselves apart. The file
# is rewritten only when the number changes, which leaves the one source
# that reads it alone otherwise.
#
# In: SOURCE_DIR, OUTPUT, OVERRIDE (may be empty).
set(_number "${OVERRIDE}")
if(_number STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-list --count HEAD
                    OUTPUT_VARIABLE _number OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _result ERROR_QUIET)
    if(NOT _result EQUAL 0)
      set(_number "")
    endif()
  endif()
endif()
if(_number STREQUAL "")
  # A source tree without its history and no number given: a build of no
  # particular commit, which packagers replace with RC_BUILD_NUMBER.
  set(_number "0")
endif()
string(REPLACE "\\" "\\\\" _number "${_number}")
string(REPLACE "\"" "\\\"" _number "${_number}")
set(_text "#pragma once\n#define RC_APP_BUILD_NUMBER \"${_number}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_text}")
