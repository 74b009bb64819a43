# What ./run.sh does besides building: the headless demo and its arguments.
add_test(NAME run_sh_headless
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/headless_test.sh ${PROJECT_BINARY_DIR})
# ./run.sh web's server: the address once it serves, a port in use refused.
find_program(CAST_PYTHON python3)
if(CAST_PYTHON)
  add_test(NAME run_sh_serve COMMAND ${CAST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/serve_test.py)
endif()
