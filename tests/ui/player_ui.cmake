# The player's controls wired to its state with the fake engine: levels, keys, seeking, speed,
# audio tracks, the lock, and the controls drawn by the screen.
nivra_add_test(test_player_controls_screen UI LABELS player-ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_controls_screen.cpp)
# The audio tracks over real libmpv on the sample clips, and the controls' acceptance pictures.
nivra_add_test(test_player_controls_libmpv UI LABELS player-ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_controls_libmpv.cpp LIBS nivra_media)
set_tests_properties(test_player_controls_libmpv PROPERTIES FIXTURES_REQUIRED sample_media)
# The ten-second jumps drawn as one pair: both show "۱۰" in the same arrow, the jump back's
# mirrored (the picture in shots/newcomer/).
nivra_add_test(test_player_seek_buttons UI LABELS newcomer player-ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_seek_buttons.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
