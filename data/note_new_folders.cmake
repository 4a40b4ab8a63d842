# Runs at the start of an install: notes in QUILLO_FOLDER_RECORD the folders that this install
# is about to make, that is each of QUILLO_INSTALL_FOLDERS (relative to the install prefix, or
# absolute) that does not exist yet, with every missing folder above it. The folders noted by
# an earlier install that still exist stay noted, so that installing twice and uninstalling
# once still removes them. make uninstall (uninstall.cmake) removes what is noted, once empty.
# Paths are noted as they are on this machine, DESTDIR included.
set(made "")
if(EXISTS "${QUILLO_FOLDER_RECORD}")
  file(STRINGS "${QUILLO_FOLDER_RECORD}" earlier)
  foreach(folder IN LISTS earlier)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
foreach(destination IN LISTS QUILLO_INSTALL_FOLDERS)
  if(NOT IS_ABSOLUTE "${destination}")
    set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  # A relative DESTDIR is taken from the working folder of the install, as cmake --install
  # takes it.
  get_filename_component(folder "$ENV{DESTDIR}${destination}" ABSOLUTE)
  while(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
    list(APPEND made "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
string(JOIN "\n" lines ${made})
file(WRITE "${QUILLO_FOLDER_RECORD}" "${lines}\n")
