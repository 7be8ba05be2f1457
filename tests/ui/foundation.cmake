nivra_add_test(test_root_view UI LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_root_view.cpp)

# nivra-shot renders the start window to a PNG.
add_test(NAME shot_start_window
  COMMAND nivra-shot --out ${CMAKE_BINARY_DIR}/shots/start.png --size 1280x800 --wait 300)
set_tests_properties(shot_start_window PROPERTIES LABELS foundation TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
