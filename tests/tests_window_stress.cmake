# The nine programs through what a desktop does to a window, 3 cycles each
# under a window manager (tests/window_stress.sh), and bspcast, which waits
# for events while nothing moves, resized and ended 10 times more.
# Labelled stress as well as window.
if(NOT CAST_WINDOW_TESTS)
  return()
endif()
set(stress_programs "")
foreach(entry IN ITEMS blockcast:Escape vectorcast:Escape sectorcast:Escape bspcast:Escape:10
                       objectcast:Escape polycast:Escape voxelgrid:Escape voxelmouse:q
                       voxelcave:Escape)
  string(REGEX MATCH "^[^:]+" program ${entry})
  string(REGEX REPLACE "^[^:]+" "" end_key_and_runs ${entry})
  list(APPEND stress_programs $<TARGET_FILE:${program}>${end_key_and_runs})
endforeach()
add_test(NAME window_stress COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_stress.sh 3 ${stress_programs})
# The longest window test: started first when they run side by side.
set_tests_properties(window_stress PROPERTIES TIMEOUT 400 LABELS "window;stress" COST 100)
