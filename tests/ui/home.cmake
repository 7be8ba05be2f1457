# The home tab's page against the dev server, signed in as the demo user; writes its shots to
# shots/home/*.png.
nivra_add_test(test_home_page UI COST 22 LABELS home newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_page.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
