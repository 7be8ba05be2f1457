# Start-up: the window's first frame comes before the downloads database, the font files and the root view.
nivra_add_test(test_first_frame_early UI LABELS performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_first_frame_early.cpp)
