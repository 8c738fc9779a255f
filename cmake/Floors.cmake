# velmora_floor(NAME FOLDER [SOURCES file...] [LINKS target...])
#
# One folder of the source tree as one static library (its *.cpp unless SOURCES are given)
# that links LINKS publicly. Its headers are reachable as "FOLDER/Name.h" through an include
# root of its own, which holds links to the folder's own headers and nothing else (a subfolder
# is a floor of its own); only targets that link the library get that root. So a file can
# include only what its floor links: an include of a floor above, or of one beside that is not
# linked, fails to compile.
function(velmora_floor name folder)
    cmake_parse_arguments(PARSE_ARGV 2 floor "" "" "SOURCES;LINKS")
    if(NOT floor_SOURCES)
        file(GLOB floor_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    endif()
    set(root ${CMAKE_BINARY_DIR}/floors/${name})
    set(shown ${root}/${folder})
    file(MAKE_DIRECTORY ${shown})
    # A header that moved or went leaves a link to nothing; it goes too.
    file(GLOB links ${shown}/*)
    foreach(link IN LISTS links)
        if(NOT EXISTS ${link})
            file(REMOVE ${link})
        endif()
    endforeach()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(header IN LISTS headers)
        get_filename_component(header_name ${header} NAME)
        if(NOT EXISTS ${shown}/${header_name})
            file(CREATE_LINK ${header} ${shown}/${header_name} SYMBOLIC)
        endif()
    endforeach()
    add_library(${name} STATIC ${floor_SOURCES})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${floor_LINKS})
endfunction()
