# The avatar crop editor: loading large photos off the UI thread and exporting the crop.
add_executable(bench_avatar_crop ${CMAKE_CURRENT_LIST_DIR}/bench_avatar_crop.cpp)
target_link_libraries(bench_avatar_crop PRIVATE nivra_ui)
