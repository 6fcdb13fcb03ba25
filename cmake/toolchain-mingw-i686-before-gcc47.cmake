# Cross-compile test programs, port objects and hosts with the C++
# conventions of the MinGW compilers before GCC 4.7 (the Qt 4 SDKs up to
# 4.8.5): member functions take `this` on the stack and the caller pops it,
# bit-fields have GCC's layout, the callee pops the hidden pointer of an
# aggregate return. Every C++ object of a program must follow those
# conventions, the C++ runtime included: it is the one
# scripts/build-runtime-mingw-before-gcc47.sh builds with them, linked in
# statically, in place of the compiler's own. The library is not built
# here: the programs load the MacroFunction.dll of the default toolchain,
# which serves hosts of both conventions.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686-before-gcc47.cmake \
#         -DMF_QT4=ON -DMF_QT4_PREFIX=<Qt 4.8 built the same way> \
#         -DMF_WIN_DLL=<default build>/src/MacroFunction.dll ...
#
# Runtime prefix: cache variable MF_MINGW_BEFORE_GCC47_RUNTIME, else the
# environment variable of that name, else
# ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}/libstdc++-12-mingw-i686-before-gcc47.
# MF_MINGW_SYSV_RUNTIME, its former name, still counts, as a cache or
# environment variable.

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake)

if(NOT MF_MINGW_BEFORE_GCC47_RUNTIME AND MF_MINGW_SYSV_RUNTIME)
  set(MF_MINGW_BEFORE_GCC47_RUNTIME "${MF_MINGW_SYSV_RUNTIME}" CACHE PATH
      "C++ runtime built with the conventions of MinGW before GCC 4.7")
endif()
if(NOT MF_MINGW_BEFORE_GCC47_RUNTIME)
  if(DEFINED ENV{MF_MINGW_BEFORE_GCC47_RUNTIME})
    set(_mf_rt "$ENV{MF_MINGW_BEFORE_GCC47_RUNTIME}")
  elseif(DEFINED ENV{MF_MINGW_SYSV_RUNTIME})
    set(_mf_rt "$ENV{MF_MINGW_SYSV_RUNTIME}")
  elseif(DEFINED ENV{MF_QT_MINGW_CACHE})
    set(_mf_rt "$ENV{MF_QT_MINGW_CACHE}/libstdc++-12-mingw-i686-before-gcc47")
  else()
    set(_mf_rt "/var/cache/macrofunction/libstdc++-12-mingw-i686-before-gcc47")
  endif()
  set(MF_MINGW_BEFORE_GCC47_RUNTIME "${_mf_rt}" CACHE PATH
      "C++ runtime built with the conventions of MinGW before GCC 4.7")
endif()
if(NOT EXISTS "${MF_MINGW_BEFORE_GCC47_RUNTIME}/lib/libstdc++.a")
  message(FATAL_ERROR "No C++ runtime at MF_MINGW_BEFORE_GCC47_RUNTIME=${MF_MINGW_BEFORE_GCC47_RUNTIME}: "
                      "build it with scripts/build-runtime-mingw-before-gcc47.sh")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MF_MINGW_BEFORE_GCC47_RUNTIME)

set(_mf_abi "-mabi=sysv -mno-ms-bitfields")
set(_mf_inc "${MF_MINGW_BEFORE_GCC47_RUNTIME}/include/c++/12")
set(CMAKE_C_FLAGS_INIT "${_mf_abi}")
# -nostdinc++: the compiler's own C++ headers declare its thiscall runtime.
set(CMAKE_CXX_FLAGS_INIT "${_mf_abi} -nostdinc++ -isystem ${_mf_inc} -isystem ${_mf_inc}/${MF_MINGW_TRIPLE} -isystem ${_mf_inc}/backward")
# The runtime's folder first: the linker takes its libstdc++.a there, not
# the compiler's libstdc++.dll.a. libgcc and winpthread are C and stay
# shared as in the other build (the DLL links everything in on its own).
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT
      "${_mf_abi} -static-libstdc++ -L${MF_MINGW_BEFORE_GCC47_RUNTIME}/lib")
endforeach()
