nivra_add_test(test_deep_links_app UI LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_deep_links_app.cpp)
# A second start of the real program hands its link to the first.
target_compile_definitions(test_deep_links_app PRIVATE NIVRA_APP_EXECUTABLE="$<TARGET_FILE:nivra>")
add_dependencies(test_deep_links_app nivra)
