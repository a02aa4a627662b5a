# The pages in real browsers, against the site that `make web` builds: headless Chromium driven
# through chromedriver by Debian's Selenium, and Firefox ESR over WebDriver BiDi behind the same
# driver interface (tests/web/firefox.py), each test of the list below once in each, the
# Firefox one named with _firefox. One test per group of checks, so that `ctest -j` runs them
# side by side (each serves the site on its own port, with its own browser profile).
# The pages run the WebAssembly build, which a sanitized native build does not change.
if(INK_SANITIZE)
    return()
endif()

set(INK_WEB_SITE "" CACHE PATH
    "The site the browser tests serve: the web build's INK_WEB_SITE (make passes it to both)")
set(INK_WEB_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Debian's python3, which has python3-selenium and python3-pil")

find_program(INK_FIREFOX firefox-esr)
if(NOT INK_FIREFOX)
    message(WARNING "firefox-esr not found: the browser tests run in Chromium alone (scripts/setup installs it)")
endif()

# The share link's coding under node, where there is a node (20 or later: CompressionStream).
find_program(INK_NODE node)
if(INK_NODE)
    add_test(NAME web_share_link_coding
             COMMAND ${INK_NODE} --test ${CMAKE_SOURCE_DIR}/tests/web/share_link_test.mjs)
    set_tests_properties(web_share_link_coding PROPERTIES LABELS web TIMEOUT 60)
endif()

# What each module links, from the modules' bytes: no browser.
add_test(NAME web_modules COMMAND ${INK_WEB_PYTHON} ${CMAKE_SOURCE_DIR}/tests/web/modules_test.py -v)
set_tests_properties(web_modules PROPERTIES LABELS web TIMEOUT 60
                     ENVIRONMENT "INK_WEB_SITE=${INK_WEB_SITE}")

set(web_tests
    web_player_picture player_test.py PlayerPictureTest
    web_player_errors player_test.py PlayerErrorTest
    web_player_embed player_test.py EmbedTest
    web_embed_files embed_test.py EmbedFilesTest
    web_player_controls player_test.py PlayerControlsTest
    web_player_long player_test.py PlayerLongSeekTest
    web_player_state player_test.py PlayerStateTest
    web_player_strokes player_test.py PlayerStrokeTest
    web_player_lazy player_test.py PlayerLazyTest
    web_player_life_cycle player_test.py PlayerLifeCycleTest
    web_player_end player_test.py PlayerEndTest
    web_player_reduced_motion player_test.py PlayerReducedMotionTest
    web_player_touch player_test.py PlayerTouchTest
    web_keyboard_player keyboard_test.py PlayerKeyboardTest
    web_keyboard_maker keyboard_test.py MakerKeyboardTest
    web_maker_recording maker_test.py MakerRecordingTest
    web_maker_uploads maker_test.py MakerUploadTest
    web_maker_touch maker_test.py MakerTouchTest
    web_maker_phone maker_test.py MakerPhoneTest
    web_maker_end maker_test.py MakerEndTest
    web_maker_leave maker_test.py MakerLeaveTest
    web_maker_save_failure maker_test.py MakerSaveFailureTest
    web_maker_storage_full maker_test.py MakerStorageFailureTest
    web_maker_list maker_test.py MakerListTest
    web_share_player share_test.py SharePlayerTest
    web_share_maker share_test.py ShareMakerTest
    web_share_hostile share_test.py ShareHostileLinkTest
    web_examples examples_test.py GalleryTest
    web_examples_alone examples_test.py GalleryAloneTest
    web_offline_maker offline_test.py OfflineMakerTest
    web_offline_update offline_test.py OfflineUpdateTest
    web_offline_reload offline_test.py OfflineReloadTest
    web_player_memory memory_test.py PlayerMemoryTest
    web_gif_export gif_test.py GifExportTest
    web_video_export video_test.py VideoExportTest)
set(web_browsers chromium)
if(INK_FIREFOX AND INK_NODE)
    list(APPEND web_browsers firefox)
endif()
while(web_tests)
    list(POP_FRONT web_tests name file group)
    foreach(browser IN LISTS web_browsers)
        set(test ${name})
        if(NOT browser STREQUAL "chromium")
            set(test ${name}_${browser})
        endif()
        add_test(NAME ${test}
                 COMMAND ${INK_WEB_PYTHON} ${CMAKE_SOURCE_DIR}/tests/web/${file} -v ${group}
                 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
        set_tests_properties(${test} PROPERTIES LABELS "web;web_${browser}" TIMEOUT 150
            ENVIRONMENT "INK_WEB_BROWSER=${browser};INK_NODE=${INK_NODE};INK_FIREFOX=${INK_FIREFOX};INK_WEB_SITE=${INK_WEB_SITE};INK_PENFRAME=${CMAKE_BINARY_DIR}/bin/penframe;INK_PENDUMP=${CMAKE_BINARY_DIR}/bin/pendump;INK_INKCRAFT=${CMAKE_BINARY_DIR}/bin/inkcraft;INK_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endforeach()
endwhile()
