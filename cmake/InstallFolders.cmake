# Install-time step, before anything is installed: notes which folders the install is about to make, so that
# the uninstall target (Uninstall.cmake) removes them again once they are empty and leaves alone the ones
# that were there before (/usr/local/share itself, a theme's icon folders). Given KELVANE_FOLDERS, the
# folders files go to (relative to the prefix, or absolute), KELVANE_FOLDER_LIST, the build folder's list of
# them, and KELVANE_MANIFEST, the manifest CMake writes when the install ends.
#
# Run as root (with sudo) from a build folder that another user owns, it makes the list and the manifest
# that user's, so that they may install again from the folder, elsewhere, without root: CMake rewrites the
# manifest in place, which keeps its owner.
#
# A staging install (DESTDIR set, as a package build's is) makes no list: the package knows its own files.

if(DEFINED ENV{DESTDIR})
    return()
endif()

set(made)
if(EXISTS "${KELVANE_FOLDER_LIST}")
    file(STRINGS "${KELVANE_FOLDER_LIST}" made)
endif()
foreach(folder ${KELVANE_FOLDERS})
    if(NOT IS_ABSOLUTE "${folder}")
        set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    # This folder and each one above it that is not there yet.
    while(NOT IS_DIRECTORY "${folder}" AND NOT folder STREQUAL "/")
        list(APPEND made "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
string(REPLACE ";" "\n" content "${made}")
file(WRITE "${KELVANE_FOLDER_LIST}" "${content}\n")

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(build "${KELVANE_FOLDER_LIST}" DIRECTORY)
execute_process(COMMAND stat -c %u:%g "${build}" OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0" AND NOT owner MATCHES "^0:" AND NOT owner STREQUAL "")
    file(TOUCH "${KELVANE_MANIFEST}")
    execute_process(COMMAND chown "${owner}" "${KELVANE_FOLDER_LIST}" "${KELVANE_MANIFEST}")
endif()
