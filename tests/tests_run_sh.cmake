# What ./run.sh does besides building: the headless demo and its arguments.
add_test(NAME run_sh_headless
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/headless_test.sh ${PROJECT_BINARY_DIR})
