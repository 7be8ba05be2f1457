# What creating and editing a playlist decide without a server: the new id in older answers, the
# lookup that never takes an older playlist, the kind tabs, the edit's offers, partial failures.
nivra_add_test(test_playlist_creation LABELS playlist-edit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_playlist_creation.cpp)
