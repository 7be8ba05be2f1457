# bench_search_tab [--titles 66000]: keystroke to updated result model of the search tab's
# state over the generated catalogue (downloaded in memory, 5,000 titles warmed), p50 and p95;
# --warm [--known-total]: pages of 60 titles warmed, the catalogue size not known or told first; the slowest pages.
# --download: the longest event-loop gap while the catalogue downloads from the dev server beside typing.
add_executable(bench_search_tab ${CMAKE_CURRENT_LIST_DIR}/bench_search_tab.cpp)
target_link_libraries(bench_search_tab PRIVATE nivra_ui nivra_uiplugin nivra_devserver)
