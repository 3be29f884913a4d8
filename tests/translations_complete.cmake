# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Whether the catalogues translate every text of the sources: lupdate brings a copy of each up to date
# with the sources (so a text added without refreshing the catalogues counts), then lrelease must find
# nothing unfinished or untranslated in it.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
foreach(catalogue quillora_en quillora_es)
    set(copy ${SCRATCH}/${catalogue}.ts)
    file(COPY_FILE ${SOURCE_DIR}/translations/${catalogue}.ts ${copy})
    set(options -no-obsolete -locations none)
    if(catalogue STREQUAL "quillora_es")
        list(APPEND options -pluralonly)
    endif()
    execute_process(COMMAND ${LUPDATE} ${options} ${SOURCE_DIR}/src -ts ${copy}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "lupdate failed on ${catalogue}.ts:\n${out}")
    endif()
    execute_process(COMMAND ${LRELEASE} ${copy} -qm ${SCRATCH}/${catalogue}.qm
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out MATCHES "finished and 0 unfinished" OR out MATCHES "untranslated")
        file(STRINGS ${copy} lines)
        set(missing "")
        set(previous "")
        foreach(line IN LISTS lines)
            if(line MATCHES "type=\"unfinished\"")
                string(APPEND missing "${previous}\n")
            endif()
            set(previous "${line}")
        endforeach()
        message(FATAL_ERROR "${catalogue}.ts lacks translations (refresh it with "
            "`cmake --build build --target update_translations` and translate):\n${out}${missing}")
    endif()
endforeach()
