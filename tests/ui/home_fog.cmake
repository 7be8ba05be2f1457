# The hero fog's picture, made on a worker thread, once for the parameters of one step.
nivra_add_test(test_home_fog_picture UI LABELS home performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_fog_picture.cpp)
