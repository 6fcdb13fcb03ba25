# The recorder DLL for 32-bit Windows: MacroFunction.dll with the real DLL's
# export table (the .def made from the export list), importing every export
# of MacroFunction-real.dll by name through an import library made from the
# same list, with the MinGW runtime linked in as the real DLL has it.
find_program(MF_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool REQUIRED)
set(real_def ${CMAKE_CURRENT_BINARY_DIR}/MacroFunction-real.def)
set(content "LIBRARY \"MacroFunction-real.dll\"\nEXPORTS\n")
foreach(symbol IN LISTS MF_EXPORTED_NAMES)
    if(symbol MATCHES "^_ZN13MacroFunctionC1Ev$")
        set(local constructComplete)
    elseif(symbol MATCHES "^_ZN13MacroFunctionC2Ev$")
        set(local constructBase)
    else()
        set(local ${symbol})
    endif()
    string(APPEND content "    mf_real_${local} == ${symbol}\n")
endforeach()
file(CONFIGURE OUTPUT ${real_def} CONTENT "${content}")
set(real_implib ${CMAKE_CURRENT_BINARY_DIR}/libMacroFunction-real.dll.a)
add_custom_command(OUTPUT ${real_implib}
    COMMAND ${MF_DLLTOOL} -d ${real_def} -l ${real_implib}
    DEPENDS ${real_def}
    COMMENT "The import library of MacroFunction-real.dll")
add_custom_target(mf_recorder_real_implib DEPENDS ${real_implib})

add_library(mf_recorder SHARED recorder.cpp record_queue.cpp record_writer.cpp
                               thunks_win.cpp real_imports_win.cpp ${MF_EXPORT_DEF}
                               ${PROJECT_SOURCE_DIR}/src/frame/xp_imports_win.cpp)
add_dependencies(mf_recorder mf_recorder_real_implib)
target_include_directories(mf_recorder PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src/frame
                                               ${CMAKE_CURRENT_SOURCE_DIR}/win)
target_compile_definitions(mf_recorder PRIVATE MF_RECORDER_VERSION="${PROJECT_VERSION}")
target_link_libraries(mf_recorder PRIVATE mf_recorder_core mf_export_list ${real_implib})
set_target_properties(mf_recorder PROPERTIES
    PREFIX ""
    OUTPUT_NAME MacroFunction
    AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${mf_recorder_dir}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/implib)
set_property(TARGET mf_recorder APPEND PROPERTY LINK_DEPENDS ${MF_EXPORT_DEF})
target_link_options(mf_recorder PRIVATE -static -Wl,--no-undefined)

add_custom_command(OUTPUT ${mf_recorder_dir}/MacroFunction-real.dll
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:MacroFunction> ${mf_recorder_dir}/MacroFunction-real.dll
    DEPENDS MacroFunction
    COMMENT "The real DLL beside the recorder")
add_custom_target(mf_recorder_real ALL DEPENDS ${mf_recorder_dir}/MacroFunction-real.dll)
add_dependencies(mf_recorder mf_recorder_real)

# The bundle's recorder\ folder.
install(TARGETS mf_recorder RUNTIME DESTINATION recorder)
