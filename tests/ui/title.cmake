# The title page's state and QML against the dev server.
nivra_add_test(test_title_page UI LABELS title SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_title_page.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h)
# The link picker against the dev server; its download case needs the sample clips.
nivra_add_test(test_link_picker UI LABELS title SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_link_picker.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h)
set_tests_properties(test_link_picker PROPERTIES FIXTURES_REQUIRED sample_media)
