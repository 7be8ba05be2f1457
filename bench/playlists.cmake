# The explore playlists screen's sort and per-keystroke filter over 5,000 playlists.
add_executable(bench_playlists ${CMAKE_CURRENT_LIST_DIR}/bench_playlists.cpp)
target_link_libraries(bench_playlists PRIVATE nivra_core nivra_devserver)
