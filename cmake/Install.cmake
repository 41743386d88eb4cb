# Installing Kelvane (`cmake --install BUILD [--prefix DIR]`) and packaging it (`cpack -G DEB` in BUILD).
#
# Installs bin/kelvane, its manual page, its desktop entry and AppStream metainfo, its hicolor icons (made from
# the program's own icon resources, and the scalable one they are drawn from), its copyright and changelog, and
# lets the installed binary bind UDP port 514 through cap_net_bind_service: set on installation as root,
# otherwise the setcap command to run is printed. The Debian package sets it in its postinst, since package
# archives don't carry file capabilities.

include(GNUInstallDirs)

# The project's home and address, also named in the README, the copyright file and the metainfo.
set(KELVANE_HOMEPAGE https://github.com/kelvane/kelvane)
set(KELVANE_MAINTAINER "Kelvane developers <kelvane@users.noreply.github.com>")
# The desktop entry and the metainfo are named by this id, which desktops and software centres match them by.
set(KELVANE_APP_ID io.github.kelvane.kelvane)
# The window's WM_CLASS class: the last part of the signature "application/x-vnd.zelmorax-Kelvane".
set(KELVANE_WM_CLASS Kelvane)
set(KELVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelvane)

# The changelog's newest entry is the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^kelvane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/changelog has no entry for version ${PROJECT_VERSION} on top: '${newest}'")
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
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.gz
    DESTINATION ${KELVANE_DOC_DIR})

# Runs at install time, after the binary is in place: CMAKE_INSTALL_PREFIX is then the prefix being installed to.
install(CODE "
    set(KELVANE_INSTALLED_BINARY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvane\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/GrantCapability.cmake\")
")

# The Debian package.
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane developers")
set(CPACK_PACKAGE_CONTACT ${KELVANE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVANE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop syslog listener: shows every datagram sent to UDP port 514")
# CPack takes these lines as they are: wrapped here within 80 columns, a blank line between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [=[
Kelvane opens one small window and shows every syslog datagram that reaches
UDP port 514 on any of the machine's addresses as one line, the newest in view.
Point routers, switches, embedded boards and servers at the desktop and watch
their logs arrive live, with nothing to configure and nothing stored.

The log can be read back, selected, copied and searched while new lines keep
arriving. The package lets the program bind the port through one capability,
cap_net_bind_service, so that it never needs to run as root.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# libcap2-bin for the postinst's setcap. Where dpkg-shlibdeps works it adds the libraries the binary links,
# with their versions; fontconfig is named anyway, since the binary may reach it only through Xft.
find_program(KELVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KELVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfontconfig1, libcap2-bin")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxft2, libfontconfig1, libre2-9, libzstd1, libcap2-bin")
endif()
# Any monospace font will do; this is the one it is tested with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)

set(KELVANE_PACKAGED_BINARY ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvane)
configure_file(${PROJECT_SOURCE_DIR}/data/postinst.in ${CMAKE_BINARY_DIR}/debian/postinst @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
