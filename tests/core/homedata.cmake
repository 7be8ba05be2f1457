nivra_add_test(test_homedata_rows LABELS homedata SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_homedata_rows.cpp)
nivra_add_test(test_homedata_bootstrap LABELS homedata SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/test_homedata_bootstrap.cpp ${CMAKE_CURRENT_LIST_DIR}/homedata_fakes.h)
