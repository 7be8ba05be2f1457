# The home tab: scrolling 20 rows of widening poster cards (posters from the dev server),
# the first frame of the tab over cached rows, and the idle cost. Needs the test support
# library (dev server and app harness).
if(TARGET nivra_testsupport_ui)
  add_executable(bench_home_tab ${CMAKE_CURRENT_LIST_DIR}/bench_home_tab.cpp)
  target_link_libraries(bench_home_tab PRIVATE nivra_testsupport_ui)
endif()
