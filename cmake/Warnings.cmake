# Warnings for our own targets only; third-party headers are pulled in as system headers.
# UMBRIX_WERROR (the ci preset) turns them into errors.
function(umbrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow $<$<BOOL:${UMBRIX_WERROR}>:-Werror>)
endfunction()

# A GoogleTest executable whose cases CTest lists and runs one by one, offscreen so that Qt
# needs no display, each stopped after 120 s (the slowest takes some 25 s in the sanitizer build
# under load; without a TIMEOUT CTest waits for ever). (A sanitizer build compiles the
# third-party leak suppressions into every target: see UMBRIX_SANITIZE in CMakeLists.txt.)
function(umbrix_test name)
  add_executable(${name} ${ARGN})
  umbrix_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
endfunction()

# One umbrix_test per *_test.cpp of the calling folder, each linked with the given libraries.
function(umbrix_tests_in_folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    umbrix_test(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARGN})
  endforeach()
endfunction()
