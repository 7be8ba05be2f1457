# The home tab's rows under a desktop mouse (drags, the wheel and trackpad swipes) on the real
# page against the dev server.
nivra_add_test(test_home_row_scrolling UI COST 22 LABELS home newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_row_scrolling.cpp)
# A widened card stays under a resting pointer whatever order its row's layout, its widening and
# the hover checks come in (a busy machine reorders them).
nivra_add_test(test_home_row_hover UI LABELS home reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_row_hover.cpp)
