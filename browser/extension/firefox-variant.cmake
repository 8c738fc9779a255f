# Makes the Firefox add-on from the extension's own files: the same scripts, with a manifest
# that Firefox reads (an event page instead of a service worker, a fixed add-on id in place of
# Chromium's key), in an unpacked folder and as an .xpi (a zip of that folder).
# Run with -DSOURCE_DIR=... -DOUT_DIR=... -DXPI=... -DADDON_ID=... -DFILES=a|b|... (a "|"
# list: a ";" would not survive the command line).
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" FILES "${FILES}")
file(READ ${SOURCE_DIR}/manifest.json manifest)
# Chromium's own keys: Firefox warns about them and has no use for them.
string(JSON manifest REMOVE "${manifest}" key)
string(JSON manifest REMOVE "${manifest}" minimum_chrome_version)
string(JSON worker GET "${manifest}" background service_worker)
string(JSON manifest SET "${manifest}" background
       "{\"scripts\": [\"${worker}\"], \"type\": \"module\"}")
# Firefox puts an add-on's button into its extensions menu unless told otherwise; the badge
# is only seen on the toolbar.
string(JSON manifest SET "${manifest}" action default_area "\"navbar\"")
# Firefox lets a request wait for the worker's verdict: a popup's first request is held
# until its tab is judged (Chromium has no such answer for an extension).
# Chromium's way of keeping a marked popup from its server is not needed there.
string(JSON permissions_count LENGTH "${manifest}" permissions)
math(EXPR last "${permissions_count} - 1")
string(JSON permission GET "${manifest}" permissions ${last})
if(NOT permission STREQUAL "declarativeNetRequestWithHostAccess")
    message(FATAL_ERROR "the manifest's last permission is ${permission}, not Chromium's request blocking")
endif()
string(JSON manifest REMOVE "${manifest}" permissions ${last})
string(JSON permissions_count LENGTH "${manifest}" permissions)
string(JSON manifest SET "${manifest}" permissions ${permissions_count} "\"webRequest\"")
math(EXPR permissions_count "${permissions_count} + 1")
string(JSON manifest SET "${manifest}" permissions ${permissions_count} "\"webRequestBlocking\"")
# The lowest version the end-to-end cases pass on: on ESR 140, the first ESR since 128, some
# kinds of user click and link were not told from a page's own popup.
string(JSON manifest SET "${manifest}" browser_specific_settings
       "{\"gecko\": {\"id\": \"${ADDON_ID}\", \"strict_min_version\": \"153.0\"}}")

file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
foreach(f IN LISTS FILES)
    get_filename_component(dir ${f} DIRECTORY)
    file(COPY ${SOURCE_DIR}/${f} DESTINATION ${OUT_DIR}/${dir})
endforeach()
file(WRITE ${OUT_DIR}/manifest.json "${manifest}\n")

# Fixed times make the archive the same from build to build.
file(GLOB_RECURSE members RELATIVE ${OUT_DIR} ${OUT_DIR}/*)
list(SORT members)
file(REMOVE ${XPI})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${XPI} --format=zip "--mtime=2000-01-01 00:00:00Z"
                        -- ${members}
                WORKING_DIRECTORY ${OUT_DIR} RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "cannot make ${XPI}")
endif()
