# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a validator over a file, failing when the validator is missing (scripts/setup.sh installs it).
# Run by CTest: cmake -DTOOL=... -DNAME=... -DARGS=... -DFILE=... -P validate_tool.cmake
if(NOT TOOL)
    message(FATAL_ERROR "${NAME} is not installed; scripts/setup.sh installs it")
endif()
execute_process(COMMAND ${TOOL} ${ARGS} ${FILE} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME} rejects ${FILE}:\n${output}")
endif()
message(STATUS "${output}")
