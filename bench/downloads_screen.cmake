# bench_downloads_screen [seconds, default 20]: the downloads screen's reload, tab, grouping and
# model update over a 500-row database, per-keystroke search over 1,000 rows, and the screen
# open offscreen while 8 paced downloads run from the dev server (reloads per second, longest
# event-loop gap).
add_executable(bench_downloads_screen ${CMAKE_CURRENT_LIST_DIR}/bench_downloads_screen.cpp)
target_link_libraries(bench_downloads_screen PRIVATE nivra_ui nivra_uiplugin)
target_compile_definitions(bench_downloads_screen PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>")
add_dependencies(bench_downloads_screen nivra-devserver)
