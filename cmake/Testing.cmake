# Test helpers. Every test runs with its own XDG folders, so nothing reads or writes the
# user's settings, and with Qt's offscreen platform.
#
#   rallyconf_gtest(NAME <name> SOURCES ... [LIBS ...] [LABELS ...])   GoogleTest, links rallyconf_core
#   rallyconf_qtest(NAME <name> SOURCES ... [LIBS ...] [LABELS ...])   QtTest, links rallyconf_gui
#
# Label "tsan" marks the tests that the thread-sanitizer preset runs.
function(_rallyconf_test_env name)
    set(_xdg ${CMAKE_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${_xdg}/config ${_xdg}/etc ${_xdg}/runtime)
    # The XDG rules (and Qt) want the runtime folder private to its user.
    file(CHMOD ${_xdg}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "XDG_CONFIG_HOME=${_xdg}/config;XDG_CONFIG_DIRS=${_xdg}/etc;XDG_RUNTIME_DIR=${_xdg}/runtime;QT_QPA_PLATFORM=offscreen;RALLYCONF_SOURCE_DIR=${CMAKE_SOURCE_DIR};RALLYCONF_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

function(rallyconf_gtest)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE rallyconf_core GTest::gtest GTest::gtest_main ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    rallyconf_warnings(${T_NAME})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    _rallyconf_test_env(${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

function(rallyconf_qtest)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
    target_link_libraries(${T_NAME} PRIVATE rallyconf_gui Qt6::Test ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    rallyconf_warnings(${T_NAME})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    _rallyconf_test_env(${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "gui;${T_LABELS}")
endfunction()
