nivra_add_test(test_search_engine LABELS search SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_engine.cpp)
nivra_add_test(test_search_equivalence COST 15 LABELS search SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_equivalence.cpp)
nivra_add_test(test_search_catalogue_indexing LABELS search performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_catalogue_indexing.cpp)
