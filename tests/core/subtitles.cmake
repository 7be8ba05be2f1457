# The subtitle reader (formats, encodings, cue look-up, the 7-day cache against the dev
# server), the subtitle style with its colour texts and storage, and the episode order.
nivra_add_test(test_subtitle_reader LABELS subtitles player hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subtitle_reader.cpp)
nivra_add_test(test_subtitle_style UI LABELS subtitles player room-panels SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subtitle_style.cpp)
nivra_add_test(test_episode_order LABELS subtitles player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_episode_order.cpp)
