# bench_app_idle [--samples n] [--seconds s] [--display :N] [--modes gl,software]: the idle cost
# (processor time and frames a second) of the built app resting on the home tab, signed in against
# the dev server under an X display, next to a minimal Qt Quick window with one line of Persian
# text. Starts an Xvfb of its own when no display is given or set.
#   build/bench/bench_app_idle --samples 3 --seconds 60
add_executable(bench_idle_quick ${CMAKE_CURRENT_LIST_DIR}/idle_quick_child.cpp)
target_link_libraries(bench_idle_quick PRIVATE nivra_ui)
add_executable(bench_app_idle ${CMAKE_CURRENT_LIST_DIR}/bench_app_idle.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_devserver.h)
target_link_libraries(bench_app_idle PRIVATE Qt6::Core)
target_compile_definitions(bench_app_idle PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>"
                                                  NIVRA_SHOT_EXE="$<TARGET_FILE:nivra-shot>" NIVRA_APP_EXE="$<TARGET_FILE:nivra>")
add_dependencies(bench_app_idle bench_idle_quick nivra nivra-devserver nivra-shot)
