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
