# What every target of our own is built with.

# C++20 and the warnings (errors with LEDGERLY_WERROR) for every target of our own: each links
# this privately, and ledgerly_check_settings refuses one that does not. GoogleTest built for
# Windows (cmake/mingw-googletest.cmake) keeps its own flags.
add_library(ledgerly_settings INTERFACE)
target_compile_features(ledgerly_settings INTERFACE cxx_std_20)
target_compile_options(ledgerly_settings INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${LEDGERLY_WERROR}>:-Werror>)

# Refuses a target of ours below dir (the source folder's path) that is compiled without
# ledgerly_settings.
function(ledgerly_check_settings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT "ledgerly_settings" IN_LIST links)
        message(FATAL_ERROR "${target} (${dir}) does not link ledgerly_settings")
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    ledgerly_check_settings(${subdirectory})
  endforeach()
endfunction()
