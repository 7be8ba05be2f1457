# Reading a 3,000-cue SRT and a 3,000-event ASS file, and the per-frame cue look-up (index
# against the plain scan).
#   build/bench/bench_subtitles [runs]
add_executable(bench_subtitles ${CMAKE_CURRENT_LIST_DIR}/bench_subtitles.cpp)
target_link_libraries(bench_subtitles PRIVATE nivra_core)
