# ledgerly_layer_headers(<target> <INTERFACE|PUBLIC> <path>...)
# Puts on target's include path a folder of the build tree (layers/<target>) that holds a link
# to each path (a folder or a header of the source tree) at the same place, and nothing else.
# What links target includes those headers as "engine/listing.h", "platform/platform.h" and
# so on; a header of a layer it does not link is not found, so a file that includes one fails
# to build.
function(ledgerly_layer_headers target scope)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  foreach(path IN LISTS ARGN)
    ledgerly_layer_link(${target} ${path} ${path})
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# ledgerly_layer_header_as(<target> <INTERFACE|PUBLIC> <path> <name>)
# The same for one header of the source tree, included as name: for a header that each system
# gives in a file of its own under one name ("platform/sync.h").
function(ledgerly_layer_header_as target scope path name)
  ledgerly_layer_link(${target} ${path} ${name})
  target_include_directories(${target} ${scope} ${PROJECT_BINARY_DIR}/layers/${target})
endfunction()

function(ledgerly_layer_link target path name)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
    message(FATAL_ERROR "ledgerly_layer_headers(${target}): no ${path} in the source tree")
  endif()
  set(link ${PROJECT_BINARY_DIR}/layers/${target}/${name})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${link} SYMBOLIC)
endfunction()
