# Installing Kelvane: `cmake --install BUILD [--prefix DIR]`, and `cmake --build BUILD --target uninstall` to
# take it away again. The Debian package (debian/) is built from the same rules: debhelper runs this install
# into its staging folder.
#
# Installs bin/kelvane, its manual page, its desktop entry and AppStream metainfo, its hicolor icons (made from
# the program's own icon resources, and the scalable one they are drawn from), and its README, copyright and
# changelog. Installed straight onto a machine, the binary is stripped and given cap_net_bind_service, so that
# it may bind UDP port 514: set on installation as root, otherwise the setcap command to run is printed. A
# staging install (DESTDIR set, as a package build does) does neither: the packager's tools strip the binary,
# keeping its debugging symbols apart, and the package's postinst sets the capability on the machine it is
# installed on, since package archives don't carry file capabilities.

include(GNUInstallDirs)

# The desktop entry and the metainfo are named by this id, which desktops and software centres match them by.
set(KELVANE_APP_ID io.github.kelvane.kelvane)
# The window's WM_CLASS class: the last part of the signature "application/x-vnd.zelmorax-Kelvane".
set(KELVANE_WM_CLASS Kelvane)
set(KELVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelvane)

# The version is said in four places, and they must agree: project() above, the newest entry of the
# upstream changelog, the newest release of the metainfo, and the newest entry of the Debian package's
# changelog (as VERSION-REVISION).
file(STRINGS ${PROJECT_SOURCE_DIR}/data/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^kelvane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/changelog has no entry for version ${PROJECT_VERSION} on top: '${newest}'")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^kelvane \\(${PROJECT_VERSION}-[0-9]+\\) ")
    message(FATAL_ERROR "debian/changelog has no entry for version ${PROJECT_VERSION} on top: '${newest}'")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/data/${KELVANE_APP_ID}.metainfo.xml newest REGEX "<release " LIMIT_COUNT 1)
if(NOT newest MATCHES "<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "the metainfo's newest release is not ${PROJECT_VERSION}: '${newest}'")
endif()

set(KELVANE_ICON_FOLDER ${CMAKE_BINARY_DIR}/icons/hicolor)
kelvane_icon_pngs(kelvane ${KELVANE_ICON_FOLDER} kelvane kelvane_icons)

configure_file(${PROJECT_SOURCE_DIR}/data/${KELVANE_APP_ID}.desktop.in ${CMAKE_BINARY_DIR}/${KELVANE_APP_ID}.desktop
    @ONLY)

# Debian wants manual pages and changelogs compressed at the highest level, with no name or time stamp inside.
set(KELVANE_COMPRESSED)
foreach(source docs/kelvane.1 data/changelog)
    get_filename_component(name ${source} NAME)
    set(copy ${CMAKE_BINARY_DIR}/compressed/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
        COMMAND gzip -9nf ${copy}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
    list(APPEND KELVANE_COMPRESSED ${copy}.gz)
endforeach()
add_custom_target(kelvane_compressed ALL DEPENDS ${KELVANE_COMPRESSED})

# Where the files below go; the folders among them that the install makes are noted first.
set(KELVANE_INSTALL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps ${KELVANE_DOC_DIR})
foreach(size ${KELVANE_ICON_SIZES})
    list(APPEND KELVANE_INSTALL_FOLDERS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
set(KELVANE_FOLDER_LIST ${CMAKE_BINARY_DIR}/install_folders.txt)
install(CODE "
    set(KELVANE_FOLDERS \"${KELVANE_INSTALL_FOLDERS}\")
    set(KELVANE_FOLDER_LIST \"${KELVANE_FOLDER_LIST}\")
    set(KELVANE_MANIFEST \"${CMAKE_BINARY_DIR}/install_manifest.txt\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFolders.cmake\")
")

install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/compressed/kelvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/${KELVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${KELVANE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${KELVANE_ICON_SIZES})
    install(FILES ${KELVANE_ICON_FOLDER}/${size}x${size}/apps/kelvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/kelvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/debian/copyright
    ${CMAKE_BINARY_DIR}/compressed/changelog.gz DESTINATION ${KELVANE_DOC_DIR})

# Runs at install time, after the files are in place: CMAKE_INSTALL_PREFIX is then the prefix being installed
# to. The binary is stripped before the capability is set, since stripping writes a new file.
install(CODE "
    set(KELVANE_INSTALLED_BINARY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvane\")
    if(NOT DEFINED ENV{DESTDIR} AND NOT CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${KELVANE_INSTALLED_BINARY}\" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
            message(FATAL_ERROR \"could not strip \${KELVANE_INSTALLED_BINARY}\")
        endif()
    endif()
    include(\"${PROJECT_SOURCE_DIR}/cmake/GrantCapability.cmake\")
")

# Removes every file the last install wrote, as install_manifest.txt in the build folder lists them, and the
# folders the installs made once they are empty.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DKELVANE_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
        -DKELVANE_FOLDER_LIST=${KELVANE_FOLDER_LIST} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
    COMMENT "Removing what install_manifest.txt lists"
    VERBATIM)
