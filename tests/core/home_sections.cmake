nivra_add_test(test_lucky_draw LABELS home-sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lucky_draw.cpp)
nivra_add_test(test_scratch_ticket LABELS home-sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_scratch_ticket.cpp)
nivra_add_test(test_today_pick LABELS home-sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_today_pick.cpp)
