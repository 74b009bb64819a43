# The house's include rules: no floor includes one above it or beside it,
# and no files include each other through any chain, in the C++ tree, the
# page's modules and its Python test drivers (tests/layout_check.py, which
# first proves on a fixture that it finds each kind of fault).
find_program(CAST_LAYOUT_PYTHON python3)
if(CAST_LAYOUT_PYTHON)
  add_test(NAME layout_check_finds_faults COMMAND ${CAST_LAYOUT_PYTHON}
           ${CMAKE_CURRENT_SOURCE_DIR}/layout_check.py --self-test)
  add_test(NAME layout COMMAND ${CAST_LAYOUT_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/layout_check.py
           ${PROJECT_SOURCE_DIR})
  set_tests_properties(layout_check_finds_faults layout PROPERTIES LABELS unit)
else()
  message(STATUS "layout: no python3, the include rules are not checked")
endif()
