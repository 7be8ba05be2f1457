# The pictogram field behind the home tab rests while nobody can see it move.
nivra_add_test(test_home_ambient UI LABELS home SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_ambient.cpp)
