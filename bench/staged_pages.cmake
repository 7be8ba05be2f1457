# The long pages (the own profile, a public profile, the notifications): the first frame of each
# as it is now and, given the page's file from before its staged build, as that, alternated.
# Needs the test support library (dev server and app harness).
if(TARGET nivra_testsupport_ui)
  add_executable(bench_staged_pages ${CMAKE_CURRENT_LIST_DIR}/bench_staged_pages.cpp)
  target_link_libraries(bench_staged_pages PRIVATE nivra_testsupport_ui)
endif()
