# Start-up and the media module: the app's first frame comes before libmpv, and the player plays
# once the real module has loaded (the dev server's sample clip). The module is loaded at run time
# from the build tree, never linked.
nivra_add_test(test_media_module_startup UI LABELS player-ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_media_module_startup.cpp DEPENDS nivra_media)
set_tests_properties(test_media_module_startup PROPERTIES FIXTURES_REQUIRED sample_media)
# The module loads when the user first leaves the home tab, not with the home.
nivra_add_test(test_media_module_on_leave UI LABELS performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_media_module_on_leave.cpp DEPENDS nivra_media)
