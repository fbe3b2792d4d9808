# Run by `cmake --install`: writes the desktop entry RC_DESKTOP_ENTRY into
# <prefix>/RC_DESKTOP_DATADIR/applications with its Exec and TryExec naming
# the program installed in <prefix>/RC_DESKTOP_BINDIR.
cmake_path(ABSOLUTE_PATH RC_DESKTOP_BINDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE _bindir)
cmake_path(ABSOLUTE_PATH RC_DESKTOP_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE _datadir)
file(READ "${RC_DESKTOP_ENTRY}" _entry)
foreach(_key Exec TryExec)
  string(REGEX REPLACE "\n${_key}=reelcask" "\n${_key}=${_bindir}/reelcask" _entry "${_entry}")
endforeach()
cmake_path(GET RC_DESKTOP_ENTRY FILENAME _name)
set(_target "$ENV{DESTDIR}${_datadir}/applications/${_name}")
message(STATUS "Installing: ${_target}")
file(WRITE "${_target}" "${_entry}")
