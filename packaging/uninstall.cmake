# Removes what the last `cmake --install` put in place (below $DESTDIR when
# that is set): every file its manifest lists, then the game's own folders (OWN_DIRS, paths below the
# install prefix) once they are empty. Shared folders such as games/ or
# share/icons/ stay, as dpkg leaves them.
#
#   cmake -DMANIFEST=install_manifest.txt -DOWN_DIRS=lib/games/jogo:... -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: no ${MANIFEST} (run the install first)")
endif()
# The manifest names the files as the prefix has them: an install into
# DESTDIR is undone with the same DESTDIR.
string(REPLACE ":" ";" OWN_DIRS "${OWN_DIRS}")
file(STRINGS "${MANIFEST}" listed)
set(files)
foreach(file IN LISTS listed)
  list(APPEND files "$ENV{DESTDIR}${file}")
endforeach()
set(roots)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  foreach(own IN LISTS OWN_DIRS)
    string(FIND "${file}" "/${own}/" at REVERSE)
    if(at GREATER -1)
      string(LENGTH "/${own}" length)
      math(EXPR end "${at} + ${length}")
      string(SUBSTRING "${file}" 0 ${end} root)
      list(APPEND roots "${root}")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES roots)

# Deepest folders first, so a parent is empty by the time it comes.
set(dirs)
foreach(file IN LISTS files)
  get_filename_component(dir "${file}" DIRECTORY)
  foreach(root IN LISTS roots)
    string(FIND "${dir}/" "${root}/" at)
    while(at EQUAL 0)
      list(APPEND dirs "${dir}")
      if(dir STREQUAL root)
        break()
      endif()
      get_filename_component(dir "${dir}" DIRECTORY)
      string(FIND "${dir}/" "${root}/" at)
    endwhile()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing folder: ${dir}")
    file(REMOVE_RECURSE "${dir}") # empty, as just checked
  endif()
endforeach()
