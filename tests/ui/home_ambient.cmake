# The pictogram field behind the home tab rests while nobody can see it move; drawn by a GPU it
# drifts, without one (offscreen, Qt's software renderer) it stands still.
nivra_add_test(test_home_ambient XVFB LABELS home SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_ambient.cpp)
nivra_add_test(test_home_ambient_software UI LABELS home SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_ambient.cpp)
