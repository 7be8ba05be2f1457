nivra_add_test(test_toast UI LABELS signin reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_toast.cpp)
nivra_add_test(test_signin_gate UI LABELS signin SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signin_gate.cpp)
nivra_add_test(test_signin_forms UI LABELS signin SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signin_forms.cpp)
# The splash's 2 s counted from the window's first frame (a window that appears late).
nivra_add_test(test_splash_first_frame UI LABELS signin newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_splash_first_frame.cpp)
