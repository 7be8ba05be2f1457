# How closely a room's guest follows its host: command latency and position error per action,
# with 0, 100 and 300 ms of one-way latency on the real-time pushes (dev server in-process,
# real libmpv without picture or sound).
#   QT_QPA_PLATFORM=offscreen build/bench/bench_wp_sync [rounds]
if(TARGET nivra_testsupport_ui)
  add_executable(bench_wp_sync ${CMAKE_CURRENT_LIST_DIR}/bench_wp_sync.cpp)
  target_include_directories(bench_wp_sync PRIVATE ${CMAKE_SOURCE_DIR}/tests/integration)
  target_link_libraries(bench_wp_sync PRIVATE nivra_testsupport_ui nivra_media)
endif()
# bench_wp_members [--rounds n] [--seconds s] [--modes gl,software] [--threads]: the room player's
# processor time and frames for the host and a guest of one room, the built app twice against the
# dev server (--rooms 1), over the same window of time, alternated; the guest's share of the host's.
add_executable(bench_wp_members ${CMAKE_CURRENT_LIST_DIR}/bench_wp_members.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_figure.h)
target_link_libraries(bench_wp_members PRIVATE Qt6::Core)
target_compile_definitions(bench_wp_members PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>"
                                                    NIVRA_SHOT_EXE="$<TARGET_FILE:nivra-shot>" NIVRA_APP_EXE="$<TARGET_FILE:nivra>")
add_dependencies(bench_wp_members nivra nivra-devserver nivra-shot)
