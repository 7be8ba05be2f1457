# The player's subtitles and episode switching with the fake engine (cue timing with the
# delay, the libmpv mirror, embedded text, episode switches online against the dev server and
# offline from downloaded files), and the overlay and the sheet in QML.
nivra_add_test(test_subtitle_player UI GL_TWIN LABELS subtitles player social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subtitle_player.cpp)
# The subtitles over real libmpv on the sample clips: the stream's own text track without a
# file, a file's cue over the video (the track turned off), and the pictures of both and of
# the settings sheet (build/shots/subtitles/).
nivra_add_test(test_subtitle_libmpv UI LABELS subtitles player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subtitle_libmpv.cpp LIBS nivra_media)
set_tests_properties(test_subtitle_libmpv PROPERTIES FIXTURES_REQUIRED sample_media)
# A cue of an English line over a Persian one: each line reads in its own direction, with its
# stroke and shadow, centred (the picture in shots/newcomer/).
nivra_add_test(test_subtitle_cue_direction UI LABELS newcomer subtitles player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subtitle_cue_direction.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
