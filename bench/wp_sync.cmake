# How closely a room's guest follows its host: command latency and position error per action,
# with 0, 100 and 300 ms of one-way latency on the real-time pushes (dev server in-process,
# real libmpv without picture or sound).
#   QT_QPA_PLATFORM=offscreen build/bench/bench_wp_sync [rounds]
if(TARGET nivra_testsupport_ui)
  add_executable(bench_wp_sync ${CMAKE_CURRENT_LIST_DIR}/bench_wp_sync.cpp)
  target_include_directories(bench_wp_sync PRIVATE ${CMAKE_SOURCE_DIR}/tests/integration)
  target_link_libraries(bench_wp_sync PRIVATE nivra_testsupport_ui nivra_media)
endif()
