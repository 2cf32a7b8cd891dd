# Running the Windows programs of a cross build under Wine, from CTest and from the build.
find_program(LEDGERLY_WINE wine64 PATHS /usr/lib/wine NO_CACHE REQUIRED)
find_program(LEDGERLY_WINESERVER wineserver PATHS /usr/lib/wine NO_CACHE REQUIRED)

set(LEDGERLY_WINEPREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(LEDGERLY_WINE_RUN ${PROJECT_BINARY_DIR}/wine-run)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${LEDGERLY_WINE_RUN}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE
  @ONLY)
# Every target made from here on runs through the wrapper, test discovery included. These are
# the test programs, which always say why they fail: one that ends with status 1 and not a word
# met Wine failing it under load (seen four times, at the start of a suite and within it), and
# is run once more.
set(CMAKE_CROSSCOMPILING_EMULATOR ${LEDGERLY_WINE_RUN} --again-if-silent)

# Adds the tests that start the tree's Wine server before every test that needs it and stop it
# after the last: FIXTURES_REQUIRED wine.
function(ledgerly_add_wine_fixture)
  add_test(NAME wine_start COMMAND ${LEDGERLY_WINE_RUN} --start)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  add_test(NAME wine_stop COMMAND ${LEDGERLY_WINE_RUN} --stop)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)
endfunction()
