# Pages laid out and drawn through `lorvasil-headless layout` and `png`: the
# fixtures under tests/fixtures/layout at 240 and 800 pixels, the invariants
# over every HTML file under /usr/share/doc (every second one in a sanitizer
# build), pages made to hurt, and a PNG decoded with zlib against the layout.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(layout_check ${CMAKE_CURRENT_LIST_DIR}/layout_check.py)
  add_test(NAME layout.page_fixtures
           COMMAND ${Python3_EXECUTABLE} ${layout_check} fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/layout)
  if(LORVASIL_SANITIZE)
    set(layout_sweep_every 2)
  else()
    set(layout_sweep_every 1)
  endif()
  add_test(NAME layout.real_pages
           COMMAND ${Python3_EXECUTABLE} ${layout_check} sweep
                   $<TARGET_FILE:lorvasil-headless> --every ${layout_sweep_every} /usr/share/doc)
  add_test(NAME layout.bad_pages
           COMMAND ${Python3_EXECUTABLE} ${layout_check} bad $<TARGET_FILE:lorvasil-headless>)
  add_test(NAME layout.page_png
           COMMAND ${Python3_EXECUTABLE} ${layout_check} png
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/layout)
  set_tests_properties(layout.page_fixtures layout.real_pages layout.bad_pages layout.page_png
                       PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
