# The player's subtitles and episode switching with the fake engine (cue timing with the
# delay, the libmpv mirror, embedded text, episode switches online against the dev server and
# offline from downloaded files), and the overlay and the sheet in QML.
nivra_add_test(test_subtitle_player UI LABELS subtitles player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subtitle_player.cpp)
