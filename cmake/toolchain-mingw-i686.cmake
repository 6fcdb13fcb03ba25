# Cross-compile for 32-bit Windows with Debian's i686 MinGW posix-threads
# compilers (the same flavour the Qt prefix from scripts/build-qt5-mingw.sh
# was built with; mixing in the win32-threads flavour breaks std::thread and
# the runtime DLLs).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake ...
#
# Qt prefix: cache variable MF_QT_MINGW_PREFIX, else environment variable
# MF_QT_MINGW_PREFIX, else ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}/qt5-mingw-i686
# (the stable link the build script creates).

# (Test programs and hosts of the MinGW conventions before GCC 4.7:
# toolchain-mingw-i686-before-gcc47.cmake.)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MF_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${MF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${MF_MINGW_TRIPLE}-windres)

if(NOT MF_QT_MINGW_PREFIX)
  if(DEFINED ENV{MF_QT_MINGW_PREFIX})
    set(_mf_qt "$ENV{MF_QT_MINGW_PREFIX}")
  elseif(DEFINED ENV{MF_QT_MINGW_CACHE})
    set(_mf_qt "$ENV{MF_QT_MINGW_CACHE}/qt5-mingw-i686")
  else()
    set(_mf_qt "/var/cache/macrofunction/qt5-mingw-i686")
  endif()
  # Resolve the link so paths in Qt's imported targets and ours agree.
  get_filename_component(_mf_qt "${_mf_qt}" REALPATH)
  set(MF_QT_MINGW_PREFIX "${_mf_qt}" CACHE PATH "Qt 5 prefix cross-built for i686 MinGW")
endif()
# try_compile() projects re-read this file; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MF_QT_MINGW_PREFIX)

# Libraries, headers and CMake packages from the target side only (MinGW
# sysroot + Qt prefix); programs (moc, rcc, ...) are host executables.
set(CMAKE_FIND_ROOT_PATH /usr/${MF_MINGW_TRIPLE} "${MF_QT_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Let add_test()/ctest run the .exe files through Wine when it is installed.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MF_WINE wine)
  if(MF_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${MF_WINE}" CACHE FILEPATH "Runs target executables")
  endif()
endif()
