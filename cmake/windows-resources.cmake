# The resources of a Windows program: the icon, a version from the project's version, and the
# manifest (common controls 6, per-monitor DPI awareness, UTF-8 as the process code page).
set(LEDGERLY_RESOURCE_DIR ${PROJECT_SOURCE_DIR}/window/win32)

function(ledgerly_windows_resources target description)
  set(LEDGERLY_FILE_DESCRIPTION ${description})
  set(LEDGERLY_FILE_NAME ${target}.exe)
  set(major ${PROJECT_VERSION_MAJOR})
  set(minor ${PROJECT_VERSION_MINOR})
  set(patch 0)
  if(PROJECT_VERSION_PATCH)
    set(patch ${PROJECT_VERSION_PATCH})
  endif()
  set(LEDGERLY_VERSION_QUAD "${major},${minor},${patch},0")
  set(LEDGERLY_VERSION_QUAD_DOTS "${major}.${minor}.${patch}.0")
  set(LEDGERLY_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/ledgerly.ico)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(LEDGERLY_MANIFEST ${out}/${target}.manifest)
  configure_file(${LEDGERLY_RESOURCE_DIR}/ledgerly.manifest.in ${LEDGERLY_MANIFEST} @ONLY)
  configure_file(${LEDGERLY_RESOURCE_DIR}/ledgerly.rc.in ${out}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${out}/${target}.rc)
  set_property(SOURCE ${out}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${LEDGERLY_MANIFEST} ${LEDGERLY_ICON})
endfunction()
