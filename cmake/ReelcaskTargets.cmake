# Helpers that keep every folder's CMakeLists to a few lines.

set(RC_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# One library per source folder, shared by default: two hundred test programs
# then link against a few dozen small libraries instead of copying every
# object into each of them. Sources are globbed so that adding a
# file needs no CMake edit; the layering lives in the LINKS argument.
function(rc_add_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} ${RC_LIBRARY_TYPE} ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${RC_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  # The libraries export everything (no export macro), and the definition
  # CMake would add per library makes each reject a shared precompiled header.
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  # A library's sources share most of their headers: compiled in batches
  # they are parsed once per batch instead of once per file (the batch size
  # is RC_UNITY_BATCH_SIZE); a file-local name must then be unique among the
  # files of its library.
  # A record's JSON description names itself the same way in every file
  # (`kMembers` over a one-letter alias), so such files compile alone. So do
  # the users of the small core helpers (debounce, throttle, interval mark):
  # in a batch, an edit of one of those headers compiled again all eight
  # sources of each batch holding a user (24 batches, 290 s of compiling
  # for a one-line edit of Debouncer.h); alone, only the users.
  if(RC_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RC_UNITY_BATCH_SIZE})
    # A batch includes its sources, so GCC takes each one's file-local types
    # for a header's and warns that a coroutine frame uses them.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "\\.cpp$")
        file(STRINGS ${_source} _description
             REGEX "constexpr auto kMembers|^using [A-Z] = |^#include \"core/(Debouncer|Throttler|IntervalMark)\\.h\""
             LIMIT_COUNT 1)
        if(_description)
          set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endforeach()
  endif()
  # One precompiled header per set of Qt modules the libraries reach: its
  # QtCore headers are the same for all of them.
  _rc_qt_modules_of(_pch_key ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
  get_property(_pch_holder GLOBAL PROPERTY RC_LIBRARY_PCH_${_pch_key})
  if(_pch_holder)
    target_precompile_headers(${name} REUSE_FROM ${_pch_holder})
  else()
    target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QList> <QtCore/QHash>
                                              <QtCore/QObject> <QtCore/QDateTime>)
    set_property(GLOBAL PROPERTY RC_LIBRARY_PCH_${_pch_key} ${name})
  endif()
endfunction()

# A module of the program's own: a shared object that the program opens at
# its first use (platform/ProgramModule.h), so that what it links is not
# loaded by every start. Its sources are the calling folder's; it links LINKS
# (Qt) and nothing of the project's, so that the application (linked from the
# libraries' objects) and the test programs (linked against the libraries)
# open the same file. It is built beside the application, where the program
# looks first; an installation puts it in the module folder
# (RC_MODULE_INSTALL_DIR), where an installed program looks.
function(rc_add_program_module name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} MODULE ${_sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${RC_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)
  install(TARGETS ${name} LIBRARY DESTINATION ${RC_MODULE_INSTALL_DIR})
  # A symbol of the project's would resolve against whichever copy the
  # process holds, or none: the link refuses it. (The sanitizers' and the
  # fuzzer's hooks come from the program.)
  if(NOT RC_SANITIZE AND NOT RC_BUILD_FUZZ)
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# The Qt modules and pkg-config packages a target reaches through its links:
# they bring definitions (QT_<MODULE>_LIB, which QtTest's headers read, and
# the packages' own), and GCC rejects a precompiled header made under other
# definitions, so each such set gets a header of its own.
function(_rc_qt_modules_of out)
  set(_seen "")
  set(_modules "")
  set(_queue ${ARGN})
  while(_queue)
    list(POP_FRONT _queue _item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _item "${_item}")
    if(NOT TARGET "${_item}" OR "${_item}" IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen "${_item}")
    if(_item MATCHES "^Qt6::(.+)$")
      list(APPEND _modules ${CMAKE_MATCH_1})
    elseif(_item MATCHES "^PkgConfig::(.+)$")
      # pkg-config flags bring definitions of their own (_REENTRANT).
      list(APPEND _modules pc${CMAKE_MATCH_1})
    endif()
    get_target_property(_links "${_item}" INTERFACE_LINK_LIBRARIES)
    if(_links)
      list(APPEND _queue ${_links})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES _modules)
  list(SORT _modules)
  string(JOIN "_" _key ${_modules})
  set(${out} "${_key}" PARENT_SCOPE)
endfunction()

# No test locates data through QFINDTESTDATA, and the folder definitions Qt
# adds for it differ between test folders, which would make every folder's
# programs reject a shared precompiled header.
if(TARGET Qt6::Test)
  set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
endif()

# A test's only meta-object is its test class, declared in its own source
# with names moc knows by itself (slots, Q_OBJECT). Automatic moc reads every
# header the source includes, QtTest and the project's, once per program:
# 0.7 s of the 0.75 s a test's moc step took. Run moc on the source alone,
# with the macros of what the test program includes (for an `#if` around a
# slot) taken once per set of Qt modules at configure time. A source that
# leaves its moc output to the automatic collection keeps automatic moc.
function(_rc_moc_test_source target source base key)
  file(STRINGS ${source} _included REGEX "^#include \"${base}\\.moc\"" LIMIT_COUNT 1)
  if(NOT _included)
    # The generated collection file is then the moc output, which the
    # test's precompiled header would only slow down.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    return()
  endif()
  set(_macros ${PROJECT_BINARY_DIR}/test-moc/macros_${key}.h)
  get_property(_made GLOBAL PROPERTY RC_TEST_MOC_MACROS_${key})
  if(NOT _made)
    set(_flags "")
    string(REPLACE "_" ";" _parts "${key}")
    foreach(_part IN LISTS _parts)
      if(TARGET Qt6::${_part})
        if(_part STREQUAL "Test")
          list(APPEND _flags -DQT_TESTLIB_LIB)
        elseif(NOT _part STREQUAL "Platform")  # Qt's compiler settings, not a module
          string(TOUPPER "${_part}" _upper)
          list(APPEND _flags -DQT_${_upper}_LIB)
        endif()
        get_target_property(_dirs Qt6::${_part} INTERFACE_INCLUDE_DIRECTORIES)
        list(TRANSFORM _dirs PREPEND -I)
        list(APPEND _flags ${_dirs})
      endif()
    endforeach()
    get_target_property(_dirs QCoro6::Core INTERFACE_INCLUDE_DIRECTORIES)
    list(TRANSFORM _dirs PREPEND -I)
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      list(APPEND _flags -DQT_NO_DEBUG)
    endif()
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/test-moc)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -dM -E -x c++ -std=c++23 ${_flags} ${_dirs}
              -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR}/tests
              ${PROJECT_SOURCE_DIR}/tests/support/TestPrecompiled.h
      OUTPUT_FILE ${_macros}.new RESULT_VARIABLE _failed)
    if(_failed)
      message(FATAL_ERROR "Could not take the macros of the test programs' headers for moc")
    endif()
    # Unchanged macros leave the tests' moc outputs as they are.
    file(COPY_FILE ${_macros}.new ${_macros} ONLY_IF_DIFFERENT)
    file(REMOVE ${_macros}.new)
    set_property(GLOBAL PROPERTY RC_TEST_MOC_MACROS_${key} ON)
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(_defs "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  add_custom_command(
    OUTPUT ${_dir}/${base}.moc
    COMMAND Qt6::moc "$<$<BOOL:${_defs}>:-D$<JOIN:${_defs},;-D>>"
            --include ${_macros} ${source} -o ${_dir}/${base}.moc
    DEPENDS ${source} ${_macros} Qt6::moc
    COMMAND_EXPAND_LISTS VERBATIM)
  set_source_files_properties(${_dir}/${base}.moc PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${_dir}/${base}.moc)
  target_include_directories(${target} PRIVATE ${_dir})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# Every tst_*.cpp in the calling folder becomes one Qt Test executable
# registered with CTest, linked against LINKS and the shared test support.
# Test programs are compiled without optimisation and without debug
# information (the code under test lives in the optimised libraries, which
# keep their line tables; a failure names its file and line through QTest's
# macros; the sanitizer pass builds them with full debug information), which
# takes 7% off their compile time; they share one precompiled header per set
# of Qt modules they reach.
function(rc_add_qtests)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  _rc_qt_modules_of(_pch_key ${ARG_LINKS} rc_testsupport Qt6::Test)
  foreach(_src IN LISTS _tests)
    get_filename_component(_base ${_src} NAME_WE)
    set(_target ${_folder}_${_base})
    add_executable(${_target} ${_src})
    target_compile_options(${_target} PRIVATE ${RC_WARNINGS} $<$<CONFIG:RelWithDebInfo>:-O0 -g0>)
    target_link_libraries(${_target} PRIVATE ${ARG_LINKS} rc_testsupport rc_testprocessfolder Qt6::Test)
    get_property(_pch_holder GLOBAL PROPERTY RC_TEST_PCH_${_pch_key})
    if(_pch_holder)
      target_precompile_headers(${_target} REUSE_FROM ${_pch_holder})
    else()
      target_precompile_headers(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestPrecompiled.h)
      set_property(GLOBAL PROPERTY RC_TEST_PCH_${_pch_key} ${_target})
    endif()
    _rc_moc_test_source(${_target} ${_src} ${_base} ${_pch_key})
    add_test(NAME ${_folder}/${_base} COMMAND ${_target})
    set_property(GLOBAL APPEND PROPERTY RC_TESTS_${_folder} ${_target})
    set_tests_properties(${_folder}/${_base} PROPERTIES
      LABELS ${_folder} TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false;TMPDIR=${RC_TEST_TMPDIR}"
      FIXTURES_REQUIRED rc_test_tmpdir)
  endforeach()
endfunction()

# Links `target` from the objects of the project's libraries it reaches
# through LINKS (and theirs), instead of against those libraries, when they
# are shared: the tests keep their few dozen small libraries, while the
# application loads none of them. Each shared library the loader maps costs
# its mapping, its relocations and its symbol lookups at every start (a
# quarter of the time to the first paint went to the loader). The objects
# are those the libraries are built from, compiled once; only this link is
# added. What the libraries link to outside the project is linked here.
function(rc_link_library_objects target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  if(NOT RC_SHARED_LIBS)
    target_link_libraries(${target} PRIVATE ${ARG_LINKS})
    return()
  endif()
  set(_seen "")
  set(_queue ${ARG_LINKS})
  set(_external "")
  while(_queue)
    list(POP_FRONT _queue _item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _item "${_item}")
    if("${_item}" IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen "${_item}")
    if(TARGET "${_item}" AND _item MATCHES "^rc_")
      get_target_property(_type ${_item} TYPE)
      if(_type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_links ${_item} INTERFACE_LINK_LIBRARIES)
      else()
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${_item}>)
        add_dependencies(${target} ${_item})
        get_target_property(_links ${_item} LINK_LIBRARIES)
      endif()
      if(_links)
        list(APPEND _queue ${_links})
      endif()
    else()
      list(APPEND _external "${_item}")
    endif()
  endwhile()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${_external})
endfunction()
