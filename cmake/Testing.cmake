# Test helpers. Every test runs with its own XDG folders, so nothing reads or writes the
# user's settings, and with Qt's offscreen platform.
#
#   rallyconf_gtest(NAME <name> SOURCES ... [LIBS ...] [LABELS ...])   GoogleTest, links rallyconf_core
#   rallyconf_qtest(NAME <name> SOURCES ... [LIBS ...] [LABELS ...])   QtTest, links rallyconf_gui
#
# A QtTest runs twice: <name> in an English session (LANG=en_US.UTF-8) and <name>_ko in a Korean
# one (LANG=ko_KR.UTF-8, label "korean"), since fontconfig names fonts in the session's
# language and Qt takes its locale from it. Both read LANG from the environment, so the Korean
# locale need not be generated on the machine.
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

# The session language of a test: LANG only, so that nothing of the caller's session (LC_ALL,
# LC_MESSAGES, LC_CTYPE, LANGUAGE, FC_LANG) decides it instead.
function(_rallyconf_test_language name lang)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION
        "LANG=set:${lang};LC_ALL=unset:;LC_MESSAGES=unset:;LC_CTYPE=unset:;LANGUAGE=unset:;FC_LANG=unset:")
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
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    foreach(_session en ko)
        if(_session STREQUAL "en")
            set(_name ${T_NAME})
            set(_lang en_US.UTF-8)
            set(_labels "gui;${T_LABELS}")
        else()
            set(_name ${T_NAME}_ko)
            set(_lang ko_KR.UTF-8)
            set(_labels "gui;korean;${T_LABELS}")
        endif()
        add_test(NAME ${_name} COMMAND ${T_NAME})
        _rallyconf_test_env(${_name})
        _rallyconf_test_language(${_name} ${_lang})
        set_tests_properties(${_name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${_labels}")
    endforeach()
endfunction()
