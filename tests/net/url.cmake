# URL resolution checked against Python's urllib.parse.urljoin.
add_test(NAME net_url_urljoin
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/url_urljoin_check.py $<TARGET_FILE:lorvasil-headless>)
set_tests_properties(net_url_urljoin PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
