file(CONFIGURE OUTPUT empty.cpp CONTENT "")

# vld_layer(<name> USES <layers and libraries of its headers> WRAPS <libraries that only it sees>)
#
# Makes one library of src/<name>. Its include root holds nothing but a link to that folder, so including
# a header of a layer that is not below fails to compile.
function(vld_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;WRAPS")
    set(root ${CMAKE_BINARY_DIR}/layers/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)

    # The globs find new files whenever CMake configures, which scripts/build.js does before each build. Checking
    # them again at every build (CONFIGURE_DEPENDS) would make even a build with nothing to do print a line.
    file(GLOB_RECURSE sources src/${name}/*.cpp)
    add_library(${name} STATIC ${sources} ${CMAKE_BINARY_DIR}/empty.cpp)
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE ${arg_WRAPS})
endfunction()
