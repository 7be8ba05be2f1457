# Time to the first frame and CPU of playback, against the mpv player on the same URL.
#   QT_QPA_PLATFORM=offscreen build/bench/bench_media
add_executable(bench_media ${CMAKE_CURRENT_LIST_DIR}/bench_media.cpp)
target_include_directories(bench_media PRIVATE ${CMAKE_SOURCE_DIR}/tests/integration)
target_link_libraries(bench_media PRIVATE nivra_ui nivra_uiplugin Qt6::Test)
