# HTTP dates parsed, formatted and shifted, checked against Python's email.utils,
# time and datetime.
add_test(NAME platform_dates_against_python
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/sys_date_python_check.py $<TARGET_FILE:lorvasil-headless>)
set_tests_properties(platform_dates_against_python PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
