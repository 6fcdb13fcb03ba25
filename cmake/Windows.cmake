# MacroFunction.dll for 32-bit Windows (MinGW). The module-definition file
# fixes the export table, names and ordinals: with it the linker exports
# nothing else, neither what Qt's headers mark for export nor decorated
# aliases. The file name carries no "lib" prefix and no version; the import
# library is libMacroFunction.dll.a as MinGW linkers look for it.
set(mf_def_file ${MF_EXPORT_DEF})
target_sources(MacroFunction PRIVATE ${mf_def_file})
set_target_properties(MacroFunction PROPERTIES
    PREFIX ""
    OUTPUT_NAME MacroFunction)
set_property(TARGET MacroFunction APPEND PROPERTY LINK_DEPENDS ${mf_def_file})

# The version resource: the project's version, readable from the file itself.
configure_file(${PROJECT_SOURCE_DIR}/src/frame/version_win.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/MacroFunction_version.rc @ONLY)
target_sources(MacroFunction PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/MacroFunction_version.rc)
target_link_options(MacroFunction PRIVATE -Wl,--no-undefined)

# The DLL takes mf_core's objects, not the target: the system libraries
# those objects need (ws2_32, ...) come from mf_core's link interface, less
# the clock stand-in that only programs built from the objects may get.
get_target_property(mf_core_links mf_core INTERFACE_LINK_LIBRARIES)
list(REMOVE_ITEM mf_core_links mf_clock_write_none)
target_link_libraries(MacroFunction PRIVATE ${mf_core_links})

# The MinGW C++ runtime, libgcc and winpthread go into the DLL itself: a
# host ships the runtime DLLs of its own, older compiler under the same
# names, and whichever the loader found first would serve both. The DLL then
# imports Qt's DLLs and Windows' own only.
target_link_options(MacroFunction PRIVATE -static)

# The runtime linked in above imports GetTickCount64, which Windows XP lacks:
# its import slot comes from a file that resolves it at run time instead.
target_link_libraries(MacroFunction PRIVATE mf_xp_imports)
