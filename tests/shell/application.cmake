# The browser program: its headless mode from standard input, and its window
# under Xvfb with real X input (xvfb, xdotool and imagemagick are in the
# package list), and voice input from spoken words.
add_test(NAME shell.application_headless
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/application_check.py headless
                 $<TARGET_FILE:lorvasil>)
add_test(NAME shell.application_window
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/application_check.py window
                 $<TARGET_FILE:lorvasil>)
add_test(NAME shell.application_voice
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/application_check.py voice
                 $<TARGET_FILE:lorvasil>)
set_tests_properties(shell.application_headless shell.application_window shell.application_voice
                     PROPERTIES
                     TIMEOUT 180 ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
# Without Xvfb, xdotool and ImageMagick (or espeak-ng and sox) the window and
# voice runs report themselves skipped; CI installs them from the package list.
set_tests_properties(shell.application_window shell.application_voice PROPERTIES SKIP_RETURN_CODE 77)
