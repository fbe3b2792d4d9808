# Helpers that keep every folder's CMakeLists to a few lines.

set(RC_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# One library per source folder, shared by default: two hundred test programs
# then link against a few dozen small libraries instead of copying every
# object into each of them. Sources are globbed so that adding a
# file needs no CMake edit; the layering lives in the LINKS argument.
function(rc_add_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} ${RC_LIBRARY_TYPE} ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${RC_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QList> <QtCore/QHash>
                                            <QtCore/QObject> <QtCore/QDateTime>)
endfunction()

# Every tst_*.cpp in the calling folder becomes one Qt Test executable
# registered with CTest, linked against LINKS and the shared test support.
function(rc_add_qtests)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(_src IN LISTS _tests)
    get_filename_component(_base ${_src} NAME_WE)
    set(_target ${_folder}_${_base})
    add_executable(${_target} ${_src})
    target_compile_options(${_target} PRIVATE ${RC_WARNINGS})
    target_link_libraries(${_target} PRIVATE ${ARG_LINKS} rc_testsupport Qt6::Test)
    add_test(NAME ${_folder}/${_base} COMMAND ${_target})
    set_property(GLOBAL APPEND PROPERTY RC_TESTS_${_folder} ${_target})
    set_tests_properties(${_folder}/${_base} PROPERTIES
      LABELS ${_folder} TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false")
  endforeach()
endfunction()
