# The pushed-route overlay: its slide logic step by step, and its view with real screens.
nivra_add_test(test_sliding_overlay_state UI LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sliding_overlay_state.cpp)
nivra_add_test(test_sliding_overlay_view UI LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sliding_overlay_view.cpp
  DEFINES NIVRA_OVERLAY_TEST_QML="${CMAKE_CURRENT_LIST_DIR}/overlay" NIVRA_SHOT_DIR="${CMAKE_BINARY_DIR}/shots")
