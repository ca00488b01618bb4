# The recognizer's installation data, put together at build time in the data
# folder next to the programs (the default install folder, LORVASIL_HOME):
# vocetra.arg, a dictionary and a grammar for exactly the words of the word
# table, and the acoustic model, all taken from the pocketsphinx-en-us package.
find_path(LORVASIL_VOICE_MODEL_ROOT cmudict-en-us.dict
          PATHS /usr/share/pocketsphinx/model/en-us REQUIRED)
set(voice_data_in ${CMAKE_SOURCE_DIR}/shell/voice_data)
set(voice_data_out ${CMAKE_BINARY_DIR}/data)
add_custom_command(
  OUTPUT ${voice_data_out}/voice_data.stamp
  BYPRODUCTS ${voice_data_out}/vocetra.dict ${voice_data_out}/vocetra.gram
             ${voice_data_out}/vocetra.arg
  COMMAND Python3::Interpreter ${voice_data_in}/make_voice_data.py
          --words ${voice_data_in}/words.txt
          --cmudict ${LORVASIL_VOICE_MODEL_ROOT}/cmudict-en-us.dict
          --model ${LORVASIL_VOICE_MODEL_ROOT}/en-us
          --arguments ${voice_data_in}/vocetra.arg.in
          --out ${voice_data_out}
  DEPENDS ${voice_data_in}/make_voice_data.py ${voice_data_in}/words.txt
          ${voice_data_in}/vocetra.arg.in
  COMMENT "Recognizer data in ${voice_data_out}"
  VERBATIM)
add_custom_target(lorvasil_voice_data ALL DEPENDS ${voice_data_out}/voice_data.stamp)
add_dependencies(lorvasil_shell lorvasil_voice_data)

# The browser program itself; its entry point stays out of the library.
get_target_property(lorvasil_shell_sources lorvasil_shell SOURCES)
list(FILTER lorvasil_shell_sources EXCLUDE REGEX "/shell/program/")
set_target_properties(lorvasil_shell PROPERTIES SOURCES "${lorvasil_shell_sources}")
add_executable(lorvasil ${CMAKE_SOURCE_DIR}/shell/program/main.cpp)
target_link_libraries(lorvasil PRIVATE lorvasil_all)
set_target_properties(lorvasil PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Flite reports through cst_errmsg, which speech_output.cpp replaces with a
# silent one: every program is made to export it, so the library, opened at
# run time, binds to that one and not to its own.
target_link_options(lorvasil_shell INTERFACE "LINKER:--export-dynamic-symbol=cst_errmsg")
