# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian packages that hold every QML module the app imports, directly or through the QML files of
# the modules it imports (the file dialog's own implementation imports Qt.labs.folderlistmodel, say).
# Like dpkg-shlibdeps for libraries, it asks dpkg which installed package owns each module, so the
# package's Depends follow the imports by construction.
#
# quillora_qml_debian_depends(<out-var> <qml-source-dir>), where dpkg-query exists
#   Sets <out-var> to the sorted list of package names and QUILLORA_QML_MODULES to the module names.
#   Fails when an imported module is not installed here.

# Styles that Qt Quick Controls imports optionally on other platforms only.
set(quillora_qml_platform_only "QtQuick.Controls.Windows" "QtQuick.Controls.macOS" "QtQuick.Controls.iOS")

# The package that owns each of `paths`, in the same order.
function(quillora_dpkg_owners out)
    execute_process(COMMAND dpkg-query --search ${ARGN} OUTPUT_VARIABLE lines RESULT_VARIABLE status ERROR_QUIET)
    set(owners)
    foreach(path ${ARGN})
        # "qml6-module-qtquick:amd64: /usr/lib/.../qmldir", or several owners before the colon.
        string(REGEX MATCH "(^|\n)([^:\n]+)[^\n]*: ${path}(\n|$)" line "${lines}")
        if(NOT line)
            message(FATAL_ERROR "No installed package owns ${path}")
        endif()
        list(APPEND owners ${CMAKE_MATCH_2})
    endforeach()
    set(${out} ${owners} PARENT_SCOPE)
endfunction()

# The QML files of the module in `dir` that its package `owner` ships: those of nested modules of other
# packages are theirs (QtQuick's folder holds every QtQuick.* module installed), while nested modules of
# the same package are its implementation (QtQuick.Dialogs loads QtQuick.Dialogs.quickimpl).
function(quillora_qml_module_files out dir owner)
    file(GLOB_RECURSE files "${dir}/*.qml")
    # Qt Design Studio's property panels, never loaded by the app.
    list(FILTER files EXCLUDE REGEX "/designer/")
    file(GLOB_RECURSE qmldirs "${dir}/*/qmldir")
    if(qmldirs)
        quillora_dpkg_owners(owners ${qmldirs})
        foreach(qmldir nested_owner IN ZIP_LISTS qmldirs owners)
            if(NOT nested_owner STREQUAL owner)
                get_filename_component(nested "${qmldir}" DIRECTORY)
                list(FILTER files EXCLUDE REGEX "^${nested}/")
            endif()
        endforeach()
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(quillora_qml_debian_depends out source_dir)
    find_program(qt_libexec qmlimportscanner PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS}"
                 NO_DEFAULT_PATH REQUIRED)
    set(qml_dir "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")

    file(GLOB_RECURSE pending "${source_dir}/*.qml")
    set(modules)
    set(packages)
    while(pending)
        execute_process(COMMAND ${qt_libexec} -qmlFiles ${pending} -importPath ${qml_dir}
                        OUTPUT_VARIABLE json RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "qmlimportscanner failed on ${pending}")
        endif()
        set(pending)
        string(JSON count LENGTH "${json}")
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON type ERROR_VARIABLE no_type GET "${json}" ${i} type)
            string(JSON name ERROR_VARIABLE no_name GET "${json}" ${i} name)
            if(no_type OR no_name OR NOT type STREQUAL "module" OR name STREQUAL "Quillora"
               OR name IN_LIST quillora_qml_platform_only OR name IN_LIST modules)
                continue()
            endif()
            string(JSON path ERROR_VARIABLE no_path GET "${json}" ${i} path)
            if(no_path)
                message(FATAL_ERROR "The QML module ${name} is imported but not installed: "
                                    "add its package to scripts/setup.sh")
            endif()
            list(APPEND modules ${name})
            quillora_dpkg_owners(owner "${path}/qmldir")
            list(APPEND packages ${owner})
            quillora_qml_module_files(inner "${path}" ${owner})
            list(APPEND pending ${inner})
        endforeach()
    endwhile()

    list(REMOVE_DUPLICATES packages)
    list(SORT packages)
    list(SORT modules)
    set(${out} ${packages} PARENT_SCOPE)
    set(QUILLORA_QML_MODULES ${modules} PARENT_SCOPE)
endfunction()
