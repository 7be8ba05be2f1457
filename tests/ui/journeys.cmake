# Whole journeys through the real app (the root view, the shell, libmpv) against the dev server
# in this process, driven by clicks and keys on the window. Each step leaves a picture under
# build/shots/journeys/<journey>/. The journeys that restart the app or sign out keep their
# sign-in in the system's credential store, in a private D-Bus session with GNOME Keyring when
# the machine has one (tests/support/run-with-keyring.sh).
set(NIVRA_JOURNEY_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(nivra_journey_support STATIC ${NIVRA_JOURNEY_DIR}/journey_support.cpp ${NIVRA_JOURNEY_DIR}/journey_support.h
  ${NIVRA_JOURNEY_DIR}/journey_keyring.h)
target_include_directories(nivra_journey_support PUBLIC ${NIVRA_JOURNEY_DIR})
target_link_libraries(nivra_journey_support PUBLIC nivra_testsupport_ui)
target_compile_definitions(nivra_journey_support PUBLIC
  NIVRA_JOURNEY_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/journeys"
  NIVRA_SAMPLE_MEDIA_DIR="${NIVRA_MEDIA_DIR}"
  NIVRA_APP_EXECUTABLE="$<TARGET_FILE:nivra>")

# The media module is loaded at run time from the build tree; a second start runs the app.
function(nivra_journey_deps name)
  add_dependencies(${name} nivra_media nivra)
endfunction()

# A journey run as it is; its cost: about how many seconds it runs (20 when not given).
function(nivra_add_journey name)
  cmake_parse_arguments(J "" "COST" "" ${ARGN})
  if(NOT J_COST)
    set(J_COST 20)
  endif()
  nivra_add_test(${name} UI COST ${J_COST} LABELS journey SOURCES ${NIVRA_JOURNEY_DIR}/${name}.cpp LIBS nivra_journey_support)
  nivra_journey_deps(${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED sample_media TIMEOUT 240)
endfunction()

# A journey whose sign-in lives in the system's credential store, under the test keyring.
function(nivra_add_keyring_journey name)
  cmake_parse_arguments(J "" "COST" "" ${ARGN})
  if(NOT J_COST)
    set(J_COST 20)
  endif()
  add_executable(${name} ${NIVRA_JOURNEY_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE nivra_journey_support)
  nivra_test_moc(${name} FALSE)
  nivra_journey_deps(${name})
  add_test(NAME ${name} COMMAND ${NIVRA_JOURNEY_DIR}/../support/run-with-keyring.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS journey TIMEOUT 240 COST ${J_COST} FIXTURES_REQUIRED sample_media
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=;LC_ALL=C.UTF-8;NIVRA_SERVER_ORIGIN=;NIVRA_JOURNEY_KEYRING=1")
endfunction()

nivra_add_journey(test_journey_watching COST 27)
nivra_add_journey(test_journey_search COST 8)
nivra_add_keyring_journey(test_journey_first_start COST 15)
nivra_add_keyring_journey(test_journey_resume COST 24)
nivra_add_journey(test_journey_offline COST 25)
nivra_add_journey(test_journey_app_link COST 8)
nivra_add_journey(test_journey_home_rows COST 10)
set_property(TEST test_journey_home_rows APPEND PROPERTY LABELS newcomer)
nivra_add_keyring_journey(test_journey_notifications COST 19)
set_property(TEST test_journey_notifications APPEND PROPERTY LABELS journey-social)
nivra_add_journey(test_journey_party COST 25)
set_property(TEST test_journey_party APPEND PROPERTY LABELS journey-social party-faults)
nivra_add_journey(test_journey_people COST 27)
set_property(TEST test_journey_people APPEND PROPERTY LABELS journey-social)
nivra_add_journey(test_journey_playlists COST 31)
set_property(TEST test_journey_playlists APPEND PROPERTY LABELS journey-social)
# The reels: the feed's like, save and comment, the saved reels and the viewer; the own reel
# from the create wizard through its edit to its deletion.
nivra_add_journey(test_journey_reels COST 45)
set_property(TEST test_journey_reels APPEND PROPERTY LABELS journey-social)
