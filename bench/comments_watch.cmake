# bench_comments [passes, default 3]: a title's 2,000 comments from the dev server (a separate
# process): the model's load and first page, and the comments list scrolled (frame CPU median
# and p95, for the whole process and split by thread); run under xvfb-run for OpenGL. Needs the
# test support library (the shared benchmark clocks).
if(TARGET nivra_testsupport_ui)
  add_executable(bench_comments ${CMAKE_CURRENT_LIST_DIR}/bench_comments.cpp)
  target_link_libraries(bench_comments PRIVATE nivra_testsupport_ui)
  target_compile_definitions(bench_comments PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>")
  add_dependencies(bench_comments nivra-devserver)
endif()
