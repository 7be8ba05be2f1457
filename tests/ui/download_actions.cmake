# The downloads screen's actions and offline playback, against the dev server and a real engine.
nivra_add_test(test_download_actions UI LABELS download-actions SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_actions.cpp)
set_tests_properties(test_download_actions PROPERTIES FIXTURES_REQUIRED sample_media)
