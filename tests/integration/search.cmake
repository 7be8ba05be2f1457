nivra_add_test(test_search_engine LABELS search SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_engine.cpp)
nivra_add_test(test_search_equivalence COST 15 LABELS search SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_equivalence.cpp)
nivra_add_test(test_search_catalogue_indexing LABELS search performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_catalogue_indexing.cpp)
# Titles warmed a page at a time with no catalogue size known: no page copies every stored title.
nivra_add_test(test_search_store_growth LABELS search performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_store_growth.cpp)
