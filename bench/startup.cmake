# bench_startup [samples]: launch -> first frame of the app's start-up against a minimal Qt
# Quick window showing one Persian line in our Persian face, and the shared libraries each has loaded by then;
# also launch -> first frame with content (the app's splash or home, the minimal window's line), with the
# ratio of each round.
#   QT_QPA_PLATFORM=offscreen build/bench/bench_startup
#   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_startup
add_executable(bench_startup_app ${CMAKE_CURRENT_LIST_DIR}/startup_app_child.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_probe.h)
target_link_libraries(bench_startup_app PRIVATE nivra_ui nivra_uiplugin)
add_executable(bench_startup_quick ${CMAKE_CURRENT_LIST_DIR}/startup_quick_child.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_probe.h)
target_link_libraries(bench_startup_quick PRIVATE Qt6::Quick)
target_compile_definitions(bench_startup_quick PRIVATE
    NIVRA_BENCH_PERSIAN_FONT="${PROJECT_SOURCE_DIR}/assets/fonts/vazirmatn/Vazirmatn-Regular.ttf")
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_probe.h)
target_link_libraries(bench_startup PRIVATE Qt6::Quick)
add_dependencies(bench_startup bench_startup_app bench_startup_quick)
