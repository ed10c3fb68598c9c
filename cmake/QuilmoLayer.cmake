# A layer of the product: a static library that shows the libraries built on
# it its public headers only. They are linked, as DIR/NAME.h, into a folder of
# the build tree of the layer's own, which alone is on the include path; so
# an include of a later layer, or of a header kept private, fails to build.
function(quilmo_layer target dir)
  cmake_parse_arguments(LAYER "" "" "SOURCES;HEADERS;DEPENDS" ${ARGN})
  set(stage ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${stage}/${dir})
  foreach(header ${LAYER_HEADERS})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${stage}/${dir}/${header} SYMBOLIC)
  endforeach()
  add_library(${target} STATIC ${LAYER_SOURCES} ${LAYER_HEADERS})
  target_include_directories(${target} PUBLIC ${stage})
  target_link_libraries(${target} PUBLIC ${LAYER_DEPENDS} PRIVATE quilmo_warnings)
endfunction()
