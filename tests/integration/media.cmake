# The media layer: libmpv engine, video items, property helper, keep-awake lock.
nivra_add_test(test_media_engine UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_media_engine.cpp LIBS nivra_media)
nivra_add_test(test_media_helpers UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_media_helpers.cpp)
nivra_add_test(test_video_view UI COST 11 LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_video_view.cpp LIBS nivra_media)
# Players dropped as a feed drops them, two thousand times: no teardown is left stuck.
nivra_add_test(test_player_drops UI COST 240 LABELS player reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_drops.cpp LIBS nivra_media)
# On a busy machine the drops take several times as long.
set_tests_properties(test_player_drops PROPERTIES TIMEOUT 1800)
nivra_add_test(test_video_view_gl XVFB COST 25 LABELS player performance reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_video_view_gl.cpp LIBS nivra_media)
if(NOT WIN32)
  nivra_add_test(test_keep_awake UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keep_awake.cpp)
endif()
