# The host events a browser sends while it loads an address, through
# `lorvasil-headless tree --host-events` (tests/fixtures/host_events).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME tools.host_events
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/host_events_check.py
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/host_events)
  set_tests_properties(tools.host_events PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
