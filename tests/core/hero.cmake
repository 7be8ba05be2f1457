# The hero slider's geometry, paging and fog colours.
nivra_add_test(test_hero_slider LABELS hero SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hero_slider.cpp)
