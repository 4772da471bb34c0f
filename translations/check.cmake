# Fails when a translation is not complete for the sources: runs lupdate over
# them into a copy of each .ts and reports every entry that is new (no
# translation yet), unfinished, or whose text the sources no longer have.
#   cmake -DLUPDATE=... -DSOURCES=<src> -DTRANSLATIONS=<dir> -DWORK=<dir> -P check.cmake
file(GLOB _files ${TRANSLATIONS}/vbfleet_*.ts)
if(NOT _files)
    message(FATAL_ERROR "no translations in ${TRANSLATIONS}")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(_failed FALSE)
foreach(_ts ${_files})
    get_filename_component(_name ${_ts} NAME)
    set(_copy ${WORK}/${_name})
    file(COPY_FILE ${_ts} ${_copy})
    execute_process(COMMAND ${LUPDATE} -silent -locations none -source-language ja -extensions cpp,h ${SOURCES}
                            -ts ${_copy}
                    RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _status EQUAL 0)
        message(FATAL_ERROR "lupdate failed on ${_name}: ${_out}")
    endif()
    file(READ ${_copy} _text)
    string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation type=\"(unfinished|vanished|obsolete)\""
           _open "${_text}")
    foreach(_entry ${_open})
        string(REGEX REPLACE "<source>([^<]*)</source>.*type=\"([a-z]+)\"" "\\2: \\1" _line "${_entry}")
        message("${_name}: ${_line}")
        set(_failed TRUE)
    endforeach()
    file(READ ${_ts} _kept)
    if(NOT _failed AND NOT _text STREQUAL _kept)
        message("${_name}: lupdate changes it; run lupdate (see the README) and check the difference")
        set(_failed TRUE)
    endif()
endforeach()
if(_failed)
    message(FATAL_ERROR "translations are not complete: give every entry above its text, "
                        "or remove the ones the sources no longer have (lupdate -no-obsolete)")
endif()
