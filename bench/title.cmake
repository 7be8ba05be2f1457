# bench_title_page [rounds, default 8]: "/movie" against the dev server (a separate process):
# push -> first frame and push -> details filled, opened with a row's record and with an id.
add_executable(bench_title_page ${CMAKE_CURRENT_LIST_DIR}/bench_title_page.cpp)
target_link_libraries(bench_title_page PRIVATE nivra_ui nivra_uiplugin)
target_compile_definitions(bench_title_page PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>")
add_dependencies(bench_title_page nivra-devserver)
