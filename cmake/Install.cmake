# Installed layout: the library, its public headers, a CMake package giving
# MacroFunction::MacroFunction, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(MF_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/MacroFunction)

install(TARGETS MacroFunction EXPORT MacroFunctionTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(EXPORT MacroFunctionTargets NAMESPACE MacroFunction:: DESTINATION ${MF_CMAKE_DIR})

configure_package_config_file(cmake/MacroFunctionConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/MacroFunctionConfig.cmake INSTALL_DESTINATION ${MF_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/MacroFunctionConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/MacroFunctionConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/MacroFunctionConfigVersion.cmake
        DESTINATION ${MF_CMAKE_DIR})

# Paths under the prefix stay relative to it, so that a staged or unpacked
# tree can be used with --define-variable=prefix=...
foreach(kind LIBDIR INCLUDEDIR)
    file(RELATIVE_PATH rel ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_${kind}})
    if(rel MATCHES "^\\.\\.")
        set(MF_PC_${kind} ${CMAKE_INSTALL_FULL_${kind}})
    else()
        set(MF_PC_${kind} "\${prefix}/${rel}")
    endif()
endforeach()
# The Windows bundle is unpacked anywhere: its prefix is where the file lies.
if(WIN32)
    file(RELATIVE_PATH up ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" up "${up}")
    set(MF_PC_PREFIX "\${pcfiledir}/${up}")
else()
    set(MF_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()
configure_file(cmake/macrofunction.pc.in ${CMAKE_CURRENT_BINARY_DIR}/macrofunction.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/macrofunction.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
