# ledgerly_layer_headers(<target> <INTERFACE|PUBLIC> <path>...)
# Puts on target's include path a folder of the build tree (layers/<target>) that holds a link
# to each path (a folder or a header of the source tree) at the same place, and nothing else.
# What links target includes those headers as "engine/listing.h", "platform/platform.h" and
# so on; a header of a layer it does not link is not found, so a file that includes one fails
# to build.
function(ledgerly_layer_headers target scope)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "ledgerly_layer_headers(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
