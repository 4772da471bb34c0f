# The translations of the program's texts, whose sources are the Japanese
# texts in the code: each translations/vbfleet_<language>.ts is compiled to
# a .qm by Qt's lrelease at build time and embedded under :/i18n/. lrelease
# and lupdate are the build machine's (Debian's qt6-l10n-tools), also for the
# Windows cross build, whose Qt brings no tools of its own.
find_program(VBFLEET_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin REQUIRED)
find_program(VBFLEET_LUPDATE NAMES lupdate lupdate-qt6 HINTS /usr/lib/qt6/bin)
file(GLOB VBFLEET_TRANSLATIONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/vbfleet_*.ts)

# Embeds every translation in target's resources.
function(vbfleet_embed_translations target)
    set(_dir ${CMAKE_CURRENT_BINARY_DIR}/i18n)
    set(_qms)
    foreach(_ts ${VBFLEET_TRANSLATIONS})
        get_filename_component(_name ${_ts} NAME_WE)
        set(_qm ${_dir}/${_name}.qm)
        add_custom_command(OUTPUT ${_qm}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
            COMMAND ${VBFLEET_LRELEASE} -silent ${_ts} -qm ${_qm}
            DEPENDS ${_ts} VERBATIM)
        list(APPEND _qms ${_qm})
    endforeach()
    set_source_files_properties(${_qms} PROPERTIES GENERATED TRUE)
    qt_add_resources(${target} vbfleet_translations PREFIX /i18n BASE ${_dir} FILES ${_qms})
endfunction()
