# Makes the 32-bit Wine prefix PREFIX once, and keeps its server up for a
# minute after its last program, so that the tests after this one start in
# a fraction of a second.
#   cmake -DWINE=<wine> -DPREFIX=<dir> -P wine_prefix.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(bin "${WINE}" DIRECTORY)
find_program(WINEBOOT wineboot HINTS "${bin}" REQUIRED)
find_program(WINESERVER wineserver HINTS "${bin}" REQUIRED)
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEARCH} win32)
if(NOT DEFINED ENV{WINEDEBUG})
    set(ENV{WINEDEBUG} -all)
endif()
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
# Servers and services outlive the commands that start them: no pipes that
# this script would wait on until they end.
set(detached OUTPUT_FILE /dev/null ERROR_FILE /dev/null)

if(NOT EXISTS "${PREFIX}/system.reg")
    message(STATUS "creating Wine prefix ${PREFIX}")
    get_filename_component(parent "${PREFIX}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    execute_process(COMMAND ${WINEBOOT} -i RESULT_VARIABLE failed ${detached})
    execute_process(COMMAND ${WINESERVER} -w)
    if(failed OR NOT EXISTS "${PREFIX}/system.reg")
        message(FATAL_ERROR "wineboot could not create ${PREFIX}")
    endif()
endif()
# Qt 4's event loop needs Wine's null display driver when there is no display.
file(READ "${PREFIX}/user.reg" user_reg)
if(NOT user_reg MATCHES "\"Graphics\"=\"null\"")
    execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f
                    ${detached})
    # The desktop process started with the old driver.
    execute_process(COMMAND ${WINESERVER} -k ${detached})
endif()
execute_process(COMMAND ${WINESERVER} -p60 ${detached})
