# The home tab idle with the hero slider turning and its fog drifting: the process's CPU over
# 20 s. Needs the test support library (dev server and app harness).
if(TARGET nivra_testsupport_ui)
  add_executable(bench_hero_slider ${CMAKE_CURRENT_LIST_DIR}/bench_hero_slider.cpp)
  target_link_libraries(bench_hero_slider PRIVATE nivra_testsupport_ui)
endif()
