# The own profile's continue-watching rows built from a large answer against a large catalogue.
add_executable(bench_profile_cw ${CMAKE_CURRENT_LIST_DIR}/bench_profile_cw.cpp)
target_link_libraries(bench_profile_cw PRIVATE nivra_core)
