# Installing Kelvane (`cmake --install BUILD [--prefix DIR]`) and packaging it (`cpack -G DEB` in BUILD).
#
# Installs bin/kelvane, its desktop entry and its hicolor icons (made from the program's own icon resources),
# and lets the installed binary bind UDP port 514 through cap_net_bind_service: set on installation as root,
# otherwise the setcap command to run is printed. The Debian package sets it in its postinst, since package
# archives don't carry file capabilities.

include(GNUInstallDirs)

# The window's WM_CLASS class: the last part of the signature "application/x-vnd.zelmorax-Kelvane".
set(KELVANE_WM_CLASS Kelvane)

set(KELVANE_ICON_FOLDER ${CMAKE_BINARY_DIR}/icons/hicolor)
kelvane_icon_pngs(kelvane ${KELVANE_ICON_FOLDER} kelvane kelvane_icons)

configure_file(${PROJECT_SOURCE_DIR}/data/kelvane.desktop.in ${CMAKE_BINARY_DIR}/kelvane.desktop @ONLY)

install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/kelvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16x16 32x32 48x48)
    install(FILES ${KELVANE_ICON_FOLDER}/${size}/apps/kelvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

# Runs at install time, after the binary is in place: CMAKE_INSTALL_PREFIX is then the prefix being installed to.
install(CODE "
    set(KELVANE_INSTALLED_BINARY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvane\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/GrantCapability.cmake\")
")

# The Debian package.
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane developers")
set(CPACK_PACKAGE_CONTACT "Kelvane developers <dev@kelvane.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop syslog listener: shows every datagram sent to UDP port 514")
set(CPACK_PACKAGE_DESCRIPTION "Kelvane opens one window and shows every syslog datagram that reaches UDP port
514 on any local address as one line, the newest in view. Point routers, switches and servers at the desktop
and watch their logs arrive live, with nothing to configure and nothing stored.")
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
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxft2, libfontconfig1, libzstd1, libcap2-bin")
endif()
# Any monospace font will do; this is the one it is tested with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)

set(KELVANE_PACKAGED_BINARY ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvane)
configure_file(${PROJECT_SOURCE_DIR}/data/postinst.in ${CMAKE_BINARY_DIR}/debian/postinst @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
