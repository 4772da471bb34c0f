# The icon and version information of the Windows programs, compiled by the
# resource compiler (windres in the cross build). The icon is drawn at build
# time by vbfleet-iconimages, which is itself a Windows program there: a cross
# build runs it through VBFLEET_WINDOWS_RUNNER (scripts/windows.sh gives Wine
# with Qt's DLLs on its path). Elsewhere the function does nothing.
set(_vbfleet_windows_data ${CMAKE_CURRENT_LIST_DIR})

if(WIN32)
    set(VBFLEET_WINDOWS_RUNNER "" CACHE STRING
        "Runs a Windows program of this build on the build machine, e.g. a Wine wrapper (empty: run directly)")
    if(CMAKE_CROSSCOMPILING AND NOT VBFLEET_WINDOWS_RUNNER)
        message(FATAL_ERROR "A cross build draws the program's icon with a Windows program: set VBFLEET_WINDOWS_RUNNER")
    endif()
    set(VBFLEET_ICO ${CMAKE_CURRENT_BINARY_DIR}/vbfleet.ico)
    # The sizes Explorer asks for, from the small list icon to the large tile.
    add_custom_command(OUTPUT ${VBFLEET_ICO}
        COMMAND ${VBFLEET_WINDOWS_RUNNER} $<TARGET_FILE:vbfleet-iconimages> --ico vbfleet.ico 16 24 32 48 64 256
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DEPENDS vbfleet-iconimages
        COMMENT "Drawing the program's icon"
        VERBATIM)
    add_custom_target(vbfleet_icon DEPENDS ${VBFLEET_ICO})
endif()

# vbfleet_windows_resources(TARGET DESCRIPTION): TARGET.exe gets the icon and
# version information, with DESCRIPTION as its file description.
function(vbfleet_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    set(VBFLEET_RC_DESCRIPTION ${description})
    set(VBFLEET_RC_NAME ${target})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${_vbfleet_windows_data}/vbfleet.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    # windres reports no dependencies: a new icon must still rebuild the resources.
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${VBFLEET_ICO})
    add_dependencies(${target} vbfleet_icon)
endfunction()
