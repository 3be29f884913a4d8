# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package into a scratch folder, unpacks it and checks that the binary, the desktop
# entry, the icons and the metainfo are where desktops look for them and validate, that its
# dependencies came from the binary and the QML imports, that lintian accepts it, and that the
# packaged binary runs.
cmake_minimum_required(VERSION 3.25)
# Run by CTest: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DSCRATCH=... -DVERSION=... -P package_contents.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages ${SCRATCH}/quillora_${VERSION}_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one quillora_${VERSION}_*.deb in ${SCRATCH}, found: ${packages}")
endif()

set(root ${SCRATCH}/root)
execute_process(COMMAND dpkg-deb -x ${packages} ${root} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${packages}")
endif()
set(expected
    usr/bin/quillora
    usr/share/applications/org.quillora.Quillora.desktop
    usr/share/metainfo/org.quillora.Quillora.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/org.quillora.Quillora.svg)
foreach(size 16 24 32 48 64 128 256 512)
    list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/org.quillora.Quillora.png)
endforeach()
foreach(path ${expected})
    if(NOT EXISTS ${root}/${path})
        message(FATAL_ERROR "the package lacks /${path}")
    endif()
endforeach()

# What is installed validates as desktops and software centres read it.
find_program(desktop_file_validate desktop-file-validate REQUIRED)
find_program(appstreamcli appstreamcli REQUIRED)
foreach(check "${desktop_file_validate};${root}/usr/share/applications/org.quillora.Quillora.desktop"
              "${appstreamcli};validate;--no-net;${root}/usr/share/metainfo/org.quillora.Quillora.metainfo.xml")
    execute_process(COMMAND ${check} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the packaged file does not validate: ${check}\n${output}")
    endif()
endforeach()

# Libraries from the binary (shlibdeps), the modules it loads at run time from the list.
execute_process(COMMAND dpkg-deb -f ${packages} Depends OUTPUT_VARIABLE depends)
foreach(needed libqt6qml6 libqt6dbus6 libmpv qml6-module-qtquick-controls libqt6svg6 libqt6sql6-sqlite)
    string(FIND "${depends}" "${needed}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Depends lacks ${needed}: ${depends}")
    endif()
endforeach()

# Every QML module the app imports, directly or through Qt's own QML files, comes from a package in
# Depends, and the set-up script installs that package for building and testing.
include(${SOURCE_DIR}/cmake/QmlDebianDepends.cmake)
quillora_qml_debian_depends(qml_packages ${SOURCE_DIR}/src/qml)
file(READ ${SOURCE_DIR}/scripts/setup.sh setup)
string(REGEX REPLACE "[ \t\n]+" ";" setup_words "${setup}")
string(REGEX REPLACE "[ \t\n]*,[ \t\n]*" ";" depends_list "${depends}")
string(REGEX REPLACE " *\\([^)]*\\)" "" depends_list "${depends_list}")
string(STRIP "${depends_list}" depends_list)
foreach(package ${qml_packages})
    if(NOT package IN_LIST depends_list)
        message(FATAL_ERROR "Depends lacks ${package}, which holds imported QML modules (${QUILLORA_QML_MODULES}): ${depends}")
    endif()
    if(NOT package IN_LIST setup_words)
        message(FATAL_ERROR "scripts/setup.sh does not install ${package}, which holds imported QML modules")
    endif()
endforeach()

# As distributions check it: no lintian error or warning.
find_program(lintian lintian REQUIRED)
execute_process(COMMAND ${lintian} --fail-on error,warning ${packages}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE lintian_err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian finds errors or warnings in the package:\n${output}")
endif()

execute_process(COMMAND ${root}/usr/bin/quillora --version OUTPUT_VARIABLE printed RESULT_VARIABLE status)
string(STRIP "${printed}" printed)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "Quillora ${VERSION}")
    message(FATAL_ERROR "the packaged binary printed \"${printed}\" (status ${status})")
endif()
file(REMOVE_RECURSE ${SCRATCH})
