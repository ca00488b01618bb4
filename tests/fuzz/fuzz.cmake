# Fuzz harnesses: every tests/fuzz/<name>_fuzz.cpp defines LLVMFuzzerTestOneInput.
#
# In a clang build with -DLORVASIL_FUZZ=ON each becomes a libFuzzer program
# (target `fuzzers`, run by `./test --fuzz SECONDS`).  In every other build each
# is linked with a small driver that replays its committed corpus
# (tests/fuzz/corpus/<name>/) once, as an ordinary CTest case.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp)
if(LORVASIL_FUZZ)
  add_custom_target(fuzzers)
endif()
foreach(src ${fuzz_sources})
  get_filename_component(base ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${base})
  if(LORVASIL_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE lorvasil_all)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzzers fuzz_${name})
  else()
    add_executable(fuzz_${name}_replay ${src} ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE lorvasil_all)
    set_target_properties(fuzz_${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME fuzz_replay.${name}
             COMMAND fuzz_${name}_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
    set_tests_properties(fuzz_replay.${name} PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
  endif()
endforeach()
