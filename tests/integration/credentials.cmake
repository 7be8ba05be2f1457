nivra_add_test(test_credential_store UI LABELS signin SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_credential_store.cpp)
# The real store runs in a private D-Bus session with GNOME Keyring.
add_test(NAME test_credential_store_keyring
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/run-with-keyring.sh $<TARGET_FILE:test_credential_store> realStore)
set_tests_properties(test_credential_store_keyring PROPERTIES LABELS signin TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NIVRA_EXPECT_KEYRING=1")
# A system without a credential store: the sign-in's token file, its notice and the store's
# return; the real store missing (no session bus) and, in the keyring run, present.
nivra_add_test(test_signin_without_store UI LABELS signin newcomer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signin_without_store.cpp)
add_test(NAME test_signin_without_store_keyring
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/run-with-keyring.sh $<TARGET_FILE:test_signin_without_store> realStorePresent)
set_tests_properties(test_signin_without_store_keyring PROPERTIES LABELS "signin;newcomer" TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
