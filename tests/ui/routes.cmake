# Every screen the route table names loads; only routes marked not built show the placeholder.
nivra_add_test(test_route_screens UI LABELS layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_route_screens.cpp)
