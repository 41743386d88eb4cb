# Install-time step: lets the installed binary KELVANE_INSTALLED_BINARY bind UDP port 514.
#
# As root the capability is set; otherwise, and whenever setting it fails, the command to run is printed.
# A staging install (DESTDIR set, as the package build's is) sets nothing: the package's own postinst does that
# on the machine it is installed on.

if(DEFINED ENV{DESTDIR})
    return()
endif()

set(command "setcap cap_net_bind_service=+ep ${KELVANE_INSTALLED_BINARY}")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
    message(STATUS "To let kelvane listen on UDP port 514, run as root, or with sudo: ${command}")
    return()
endif()

find_program(setcap setcap PATHS /usr/sbin /sbin NO_CACHE)
if(NOT setcap)
    message(WARNING "setcap is missing (Debian package libcap2-bin); kelvane cannot listen on UDP port 514 "
        "until you run: ${command}")
    return()
endif()
execute_process(COMMAND ${setcap} cap_net_bind_service=+ep ${KELVANE_INSTALLED_BINARY}
    RESULT_VARIABLE result ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE)
if(result EQUAL 0)
    message(STATUS "Granted cap_net_bind_service: ${KELVANE_INSTALLED_BINARY} may listen on UDP port 514")
else()
    message(WARNING "Could not grant ${KELVANE_INSTALLED_BINARY} cap_net_bind_service (${error}); "
        "kelvane cannot listen on UDP port 514 until you run: ${command}")
endif()
