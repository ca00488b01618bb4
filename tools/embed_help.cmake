# cmake -DPROGRAM=lorvasil-headless-all -DOUT=FILE -P embed_help.cmake
# Writes the full program's `help` text into FILE as a C++ string, so that
# lorvasil-headless prints the same list without starting the full program.
execute_process(COMMAND ${PROGRAM} help OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} help failed: ${status}")
endif()
set(content "// Made by tools/embed_help.cmake from `lorvasil-headless-all help`.\n")
string(APPEND content "constexpr char kFullProgramHelp[] = R\"lorvasil_help(${text})lorvasil_help\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUT} "${content}")
endif()
