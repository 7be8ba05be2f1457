# The media layer: libmpv engine, video items, property helper, keep-awake lock.
nivra_add_test(test_media_engine UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_media_engine.cpp LIBS nivra_media)
nivra_add_test(test_media_helpers UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_media_helpers.cpp)
nivra_add_test(test_video_view UI COST 11 LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_video_view.cpp LIBS nivra_media)
# Players dropped as a feed drops them under either video item, 300 in the suite
# (NIVRA_PLAYER_DROPS=2000 for the long run): no teardown is left stuck.
nivra_add_test(test_player_drops UI GL_TWIN COST 40 GL_COST 70 LABELS player reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_drops.cpp LIBS nivra_media)
# On a busy machine two thousand drops take several times as long: over the five minutes Qt Test
# gives a test function by itself (the run was ended at 300 s with every drop returning).
set_tests_properties(test_player_drops test_player_drops_gl PROPERTIES TIMEOUT 1800
  ENVIRONMENT_MODIFICATION "QTEST_FUNCTION_TIMEOUT=set:1700000")
nivra_add_test(test_video_view_gl XVFB COST 25 LABELS player performance reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_video_view_gl.cpp LIBS nivra_media)
if(NOT WIN32)
  nivra_add_test(test_keep_awake UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keep_awake.cpp)
endif()
# Hardware decoding is looked for once per process, and every player opens with what was found.
nivra_add_test(test_hardware_decoding UI LABELS player performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hardware_decoding.cpp LIBS nivra_media)
# A video smaller than the software item is rendered at its own size and scaled up by the item.
nivra_add_test(test_software_video_size UI LABELS player performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_software_video_size.cpp LIBS nivra_media)
