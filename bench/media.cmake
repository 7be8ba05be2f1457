# First frame (cold against cold, warm against warm) and CPU of steady playback, against the
# mpv player on the same dev-server URLs (the dev server runs as a process of its own).
#   QT_QPA_PLATFORM=offscreen build/bench/bench_media
#   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_media
add_executable(bench_media ${CMAKE_CURRENT_LIST_DIR}/bench_media.cpp)
target_include_directories(bench_media PRIVATE ${CMAKE_SOURCE_DIR}/tests/integration)
target_link_libraries(bench_media PRIVATE nivra_media nivra_ui nivra_uiplugin Qt6::Test)
target_compile_definitions(bench_media PRIVATE
  NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>"
  NIVRA_SAMPLE_MEDIA_DIR="${NIVRA_MEDIA_DIR}"
  NIVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(bench_media nivra-devserver)
