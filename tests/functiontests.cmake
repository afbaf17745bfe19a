# Registers one CTest test per test function of a Qt Test executable, from the executable's own
# list (-functions), so that no function can be left out. Two modes:
#
#   cmake -DMODE=write -DBINARY=... -DNAME=... -DOUTPUT=... -P functiontests.cmake
#       run after every link: writes OUTPUT, a CTest file with one test per function and one
#       that checks, when the tests run, that the list still matches the executable;
#   cmake -DMODE=check -DBINARY=... -DEXPECTED="a;b;..." -P functiontests.cmake
#       that check: fails unless the executable lists exactly EXPECTED.

function(list_functions binary result)
    # The listing constructs the application: offscreen, and without the leak check of a
    # sanitized build, which has no suppressions here.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                ${binary} -functions
        OUTPUT_VARIABLE output
        RESULT_VARIABLE status
        ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${binary} -functions failed (${status}):\n${errors}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${output}")
    set(functions)
    foreach(line ${lines})
        if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
            message(FATAL_ERROR "${binary} -functions printed an unexpected line: ${line}")
        endif()
        list(APPEND functions ${CMAKE_MATCH_1})
    endforeach()
    if(NOT functions)
        message(FATAL_ERROR "${binary} -functions listed no test function")
    endif()
    set(${result} ${functions} PARENT_SCOPE)
endfunction()

list_functions(${BINARY} functions)

if(MODE STREQUAL "check")
    if(NOT functions STREQUAL EXPECTED)
        message(FATAL_ERROR "registered: ${EXPECTED}\nthe executable has: ${functions}\n"
                            "build again to register its functions")
    endif()
    message(STATUS "all ${NAME} functions are registered: ${functions}")
elseif(MODE STREQUAL "write")
    set(text "# Written by functiontests.cmake after ${NAME} was linked.\n")
    foreach(function ${functions})
        string(APPEND text
               "add_test(${NAME}_${function} \"${BINARY}\" ${function})\n"
               "set_tests_properties(${NAME}_${function} PROPERTIES "
               "ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;LANG=en_US.UTF-8\" TIMEOUT 600)\n")
    endforeach()
    string(APPEND text
           "add_test(${NAME}_registered \"${CMAKE_COMMAND}\" -DMODE=check \"-DBINARY=${BINARY}\" "
           "-DNAME=${NAME} \"-DEXPECTED=${functions}\" -P \"${CMAKE_CURRENT_LIST_FILE}\")\n")
    file(WRITE ${OUTPUT} "${text}")
else()
    message(FATAL_ERROR "MODE must be write or check")
endif()
