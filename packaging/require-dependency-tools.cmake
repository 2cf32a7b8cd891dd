# Run by CPack before it packs: the library dependencies of the package come from
# dpkg-shlibdeps, which CPack hands the programs it finds with file. Without either it would
# quietly make a package that depends on the font alone, which installs but does not run.
foreach(tool IN ITEMS dpkg-shlibdeps file)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is missing (Debian: apt-get install dpkg-dev file); "
                        "bash scripts/package installs what packing needs")
  endif()
endforeach()
