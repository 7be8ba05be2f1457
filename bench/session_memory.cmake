# The app's memory over a long session: the whole app offscreen (software scene graph) walked N
# times through the reels (40 pages), the profiles, the playlists and a film's page, back to the
# home tab; resident memory and the allocator's figures at rest after each round (the dev server
# runs as a process of its own).
#   QT_QPA_PLATFORM=offscreen build/bench/bench_session_memory --rounds 5
if(TARGET nivra_testsupport_ui)
  add_executable(bench_session_memory ${CMAKE_CURRENT_LIST_DIR}/bench_session_memory.cpp)
  target_link_libraries(bench_session_memory PRIVATE nivra_testsupport_ui nivra_media nivra_uiplugin)
  target_compile_definitions(bench_session_memory PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>")
  add_dependencies(bench_session_memory nivra-devserver bench_idle_quick)
endif()
