# GoogleTest for the Windows build: Debian packages its source only, so it is built from
# /usr/src/googletest with this build's toolchain into the build tree, and its two libraries are
# imported under the names find_package(GTest) gives.
include(ExternalProject)

set(LEDGERLY_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, built for Windows")
set(gtest_prefix ${PROJECT_BINARY_DIR}/googletest)
set(gtest_lib ${gtest_prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}gtest${CMAKE_STATIC_LIBRARY_SUFFIX})
set(gtest_main_lib
  ${gtest_prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}gtest_main${CMAKE_STATIC_LIBRARY_SUFFIX})

ExternalProject_Add(googletest_mingw
  SOURCE_DIR ${LEDGERLY_GTEST_SOURCE}
  PREFIX ${gtest_prefix}/work
  INSTALL_DIR ${gtest_prefix}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DBUILD_GMOCK=OFF
    -DINSTALL_GTEST=ON
  BUILD_BYPRODUCTS ${gtest_lib} ${gtest_main_lib}
  UPDATE_COMMAND ""
  EXCLUDE_FROM_ALL ON)

# The include folder is filled by the build; the imported targets need it to exist now.
file(MAKE_DIRECTORY ${gtest_prefix}/include)

add_library(GTest::gtest STATIC IMPORTED GLOBAL)
set_target_properties(GTest::gtest PROPERTIES
  IMPORTED_LOCATION ${gtest_lib}
  INTERFACE_INCLUDE_DIRECTORIES ${gtest_prefix}/include)
add_dependencies(GTest::gtest googletest_mingw)

add_library(GTest::gtest_main STATIC IMPORTED GLOBAL)
set_target_properties(GTest::gtest_main PROPERTIES
  IMPORTED_LOCATION ${gtest_main_lib}
  INTERFACE_LINK_LIBRARIES GTest::gtest)
add_dependencies(GTest::gtest_main googletest_mingw)
