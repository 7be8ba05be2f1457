# First frame (cold against cold, warm against warm) and CPU of steady playback, against the
# mpv player on the same dev-server URL.
#   QT_QPA_PLATFORM=offscreen build/bench/bench_media
#   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_media
add_executable(bench_media ${CMAKE_CURRENT_LIST_DIR}/bench_media.cpp)
target_include_directories(bench_media PRIVATE ${CMAKE_SOURCE_DIR}/tests/integration)
target_link_libraries(bench_media PRIVATE nivra_media nivra_ui nivra_uiplugin nivra_devserver Qt6::Test)
