# The uninstall target's script: removes each file that KELVANE_MANIFEST (the build folder's
# install_manifest.txt, which `cmake --install` writes) lists, under DESTDIR when that is set, and then the
# folder of Kelvane's own documentation once it is empty. Folders that other programs share (bin, the icon
# theme's, the manual's) are left.

if(NOT EXISTS "${KELVANE_MANIFEST}")
    message(FATAL_ERROR "${KELVANE_MANIFEST} is missing: nothing was installed from this build folder")
endif()

file(STRINGS "${KELVANE_MANIFEST}" installed)
set(failed)
set(folders)
foreach(file ${installed})
    set(file "$ENV{DESTDIR}${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
        file(REMOVE "${file}")
        if(IS_SYMLINK "${file}" OR EXISTS "${file}")
            list(APPEND failed "${file}")
        else()
            message(STATUS "Removed ${file}")
        endif()
    else()
        message(STATUS "Already gone: ${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(name "${folder}" NAME)
    if(name STREQUAL "kelvane")
        list(APPEND folders "${folder}")
    endif()
endforeach()

list(REMOVE_DUPLICATES folders)
foreach(folder ${folders})
    file(GLOB left "${folder}/*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
        file(REMOVE_RECURSE "${folder}")
        message(STATUS "Removed ${folder}/")
    endif()
endforeach()

if(failed)
    list(JOIN failed "\n    " failed)
    message(FATAL_ERROR "Could not remove (as root, or with sudo?):\n    ${failed}")
endif()
