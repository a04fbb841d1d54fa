# Warnings for our own targets only; third-party headers are pulled in as system headers.
function(umbrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow)
endfunction()

# A GoogleTest executable registered with CTest; runs offscreen so that Qt needs no display.
function(umbrix_test name)
  add_executable(${name} ${ARGN})
  umbrix_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
