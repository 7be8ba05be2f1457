# The title page's rules: countdown, link versions and scores, related titles, information.
nivra_add_test(test_title_rules LABELS title SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_title_rules.cpp)
# The links cache over a real preference file.
nivra_add_test(test_links_cache LABELS title social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_links_cache.cpp)
