# The reels' libmpv players: the feed's pool paged over 50 reels (300 ms and 100 ms steps), a grid
# of 40 first-frame covers, the tear-down, twice; live players, resident memory, page step to
# frame (the dev server runs as a process of its own). --feed: the reels tab of the built app
# under OpenGL on an X display against mpv playing the same reel, alternated.
#   QT_QPA_PLATFORM=offscreen build/bench/bench_reel_players
#   build/bench/bench_reel_players --feed --rounds 5
if(TARGET nivra_testsupport_ui)
  add_executable(bench_reel_players ${CMAKE_CURRENT_LIST_DIR}/bench_reel_players.cpp)
  target_link_libraries(bench_reel_players PRIVATE nivra_testsupport_ui nivra_media nivra_uiplugin)
  target_compile_definitions(bench_reel_players PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>"
                                                        NIVRA_SHOT_EXE="$<TARGET_FILE:nivra-shot>" NIVRA_APP_EXE="$<TARGET_FILE:nivra>")
  add_dependencies(bench_reel_players nivra-devserver nivra-shot nivra)
endif()
