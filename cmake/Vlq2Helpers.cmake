# vlq2_add_library(<target> SOURCES ... LIBS ...): one library per folder, its headers
# included as "<folder>/Header.h" from the source root.
function(vlq2_add_library target)
    cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${target} STATIC ${L_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${L_LIBS})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# vlq2_add_test(<tst_Name> LIBS ... [SERVER]): a Qt Test executable run by ctest offscreen.
# SERVER marks a test that starts the Firebird server on 127.0.0.1, so ctest never runs two
# of them at once.
function(vlq2_add_test name)
    cmake_parse_arguments(T "SERVER" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
    add_executable(${name} ${name}.cpp ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test vlq2testsupport ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(timeout 600)
    if(T_TIMEOUT)
        set(timeout ${T_TIMEOUT})
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT ${timeout})
    if(T_SERVER)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK firebird-server)
    endif()
endfunction()
