# The controls shown over playing video: CPU per frame with the controls hidden, shown and
# toggling, and the video frames decoded meanwhile (showing and hiding must not add any).
#   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_player_controls
if(TARGET nivra_testsupport_ui)
  add_executable(bench_player_controls ${CMAKE_CURRENT_LIST_DIR}/bench_player_controls.cpp)
  target_link_libraries(bench_player_controls PRIVATE nivra_testsupport_ui nivra_media)
endif()
