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
    # roff: a backslash is written \e, and a line may not start with a control character.
    string(REPLACE "\\" "\\e" HELP_TEXT "${HELP_TEXT}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" HELP_TEXT "${HELP_TEXT}")
endif()
string(REGEX REPLACE "\n+$" "" HELP_TEXT "${HELP_TEXT}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
