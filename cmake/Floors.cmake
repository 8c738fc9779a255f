# velmora_floor(NAME FOLDER [SOURCES file...] [LINKS target...])
#
# One folder of the source tree as one static library (its *.cpp unless SOURCES are given)
# that links LINKS publicly. Its headers are reachable as "FOLDER/Name.h" through an include
# root of its own, which holds nothing but a link to the folder; only targets that link the
# library get that root. So a file can include only what its floor links: an include of a
# floor above, or of one beside that is not linked, fails to compile.
function(velmora_floor name folder)
    cmake_parse_arguments(PARSE_ARGV 2 floor "" "" "SOURCES;LINKS")
    if(NOT floor_SOURCES)
        file(GLOB floor_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    endif()
    set(root ${CMAKE_BINARY_DIR}/floors/${folder})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    add_library(${name} STATIC ${floor_SOURCES})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${floor_LINKS})
endfunction()
