# Writes a man page from a template whose OPTIONS section is the program's own --help, so the
# page lists exactly the options the program takes.
#   cmake -DPROGRAM=<exe> -DTEMPLATE=<in> -DOUTPUT=<page> -DPROJECT_VERSION=<v> -P ManFromHelp.cmake
# With -DROFF=ON, PROGRAM is run without arguments and prints the section in roff itself.
if(ROFF)
    execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE HELP_TEXT RESULT_VARIABLE rc)
else()
    execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE HELP_TEXT RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${rc})")
endif()
if(NOT ROFF)
    # The usage line and the introduction before the first option are the page's SYNOPSIS and
    # DESCRIPTION already: OPTIONS starts at the first line that starts with an option.
    string(FIND "${HELP_TEXT}" "\n  -" _first)
    if(_first LESS 0)
        message(FATAL_ERROR "${PROGRAM} --help lists no option line (two spaces and a dash)")
    endif()
    math(EXPR _first "${_first} + 1")
    string(SUBSTRING "${HELP_TEXT}" ${_first} -1 HELP_TEXT)
    # roff: a backslash is written \e, and a line may not start with a control character.
    string(REPLACE "\\" "\\e" HELP_TEXT "${HELP_TEXT}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" HELP_TEXT "${HELP_TEXT}")
endif()
string(REGEX REPLACE "\n+$" "" HELP_TEXT "${HELP_TEXT}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
