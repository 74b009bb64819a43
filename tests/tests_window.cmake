# The programs in a real window on a virtual X display: one row per program,
# run by tests/window_test.sh (see there for what each row checks), and the
# window's input seen by a probe (tests/window_input.sh). The scripts fail
# when a tool they need is missing: ./test.sh installs them all. Configure
# with -DCAST_WINDOW_TESTS=OFF where no virtual X server can run.
option(CAST_WINDOW_TESTS "Test the programs in real windows on a virtual X server" ON)
if(NOT CAST_WINDOW_TESTS)
  message(STATUS "window tests: off (CAST_WINDOW_TESTS=OFF)")
  return()
endif()
pkg_check_modules(X11 IMPORTED_TARGET x11)
if(NOT TARGET graphics_sdl OR NOT X11_FOUND)
  message(FATAL_ERROR "window tests: SDL2 and the X11 headers are needed (libsdl2-dev, "
                      "libx11-dev; ./test.sh installs them), or configure with "
                      "-DCAST_WINDOW_TESTS=OFF")
endif()
add_executable(window_close window_close.c)
target_link_libraries(window_close PRIVATE PkgConfig::X11)
set(window_closer $<TARGET_FILE:window_close>)

# add_window_test(NAME PROGRAM TITLE WxH END_KEY [more window_test.sh arguments])
function(add_window_test name program title size end_key)
  add_test(NAME window_${name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_test.sh --program $<TARGET_FILE:${program}>
                   --title ${title} --size ${size} --end ${end_key} --closer "${window_closer}"
                   ${ARGN})
  set_tests_properties(window_${name} PROPERTIES TIMEOUT 90 LABELS window)
endfunction()

# Seed 2 walks from an open start: after 22 to 38 frames of Up (the 0.5 s
# hold at 60 frames per second) the view is open enough that at least 496 of
# the 640 columns show the ceiling at the top and the floor at the bottom.
add_window_test(blockcast blockcast "RAYCASTING PE BLOCURI" 640x480 Escape
                --seed 2 --hold Up:0.5
                --band 0:8:0,0,252:60 --band 472:8:160,160,160:60)
add_window_test(vectorcast vectorcast "RAYCASTING CU VECTORI" 640x480 Escape --hold Up:0.3)
add_window_test(sectorcast sectorcast "RAYCASTING PE SECTOR" 640x480 Escape --hold Up:0.3)
# Started in a folder without a map: it finds the castle by itself.
add_window_test(bspcast bspcast "RAYCASTING PRIN BSP" 640x480 Escape --hold Up:0.3 --settle 3)
# Given a map that is not there: an empty world, the plan's marker and a line
# of text saying so; H hides the marker.
add_window_test(bspcast_without_map bspcast "RAYCASTING PRIN BSP" 640x480 Escape
                --arg missing.txt --hold H:0.1)
# The waves and the moving objects never stop.
add_window_test(objectcast objectcast "RAYCASTING CU OBIECTE" 640x480 Escape
                --hold Up:0.3 --animated)
# The room turns by itself; typed keys, and a typed Esc ends it.
add_window_test(polycast polycast "RAY CASTING" 800x600 Escape --type qg --animated)
add_window_test(voxelgrid voxelgrid "RAYCASTING CU VOXELI" 640x480 Escape --hold Up:0.3)
# Steered by the pointer alone, never quite still; any typed key ends it.
add_window_test(voxelmouse voxelmouse "RAY CASTING CU VOXELI" 800x600 q
                --pointer 400,300 --move 700,100 --animated)
# The pointer near the middle keeps the view from spinning; the viewer settles.
add_window_test(voxelcave voxelcave "RAY CASTING CU VOXELI" 800x600 Escape
                --pointer 400,300 --hold Up:0.3 --animated)

# F9 in a real window, replayed headless by castrun (tests/window_record.sh):
# a random world and its seed, keys held, a key typed, the overlays on.
function(add_record_test name program title end_key)
  if(NOT TARGET ${program})
    return()
  endif()
  add_test(NAME window_record_${name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_record.sh --program $<TARGET_FILE:${program}>
                   --castrun $<TARGET_FILE:castrun> --title ${title} --end ${end_key} ${ARGN})
  set_tests_properties(window_record_${name} PROPERTIES TIMEOUT 120
                       LABELS window)
endfunction()
add_record_test(blockcast blockcast "RAYCASTING PE BLOCURI" Escape
                --before "keydown Up sleep 0.3 keyup Up"
                --do "keydown Left sleep 0.3 keyup Left" --do "keydown x sleep 0.1 keyup x")
# Toggles once per press, walking with inertia until it coasts to a stop.
add_record_test(bspcast bspcast "RAYCASTING PRIN BSP" Escape
                --do "key h" --do "keydown Up sleep 0.4 keyup Up" --do "key l" --do "sleep 1")

# A recording is finished on SIGHUP and when the X server goes away.
add_test(NAME window_record_end COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_record_end.sh
                                        $<TARGET_FILE:blockcast> $<TARGET_FILE:castrun>)
set_tests_properties(window_record_end PROPERTIES TIMEOUT 90 LABELS window)

# The window's input, seen by a probe that prints what it reads.
add_executable(window_probe window_probe.cpp)
target_link_libraries(window_probe PRIVATE graphics_sdl)
add_test(NAME window_input COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_input.sh
                                   $<TARGET_FILE:window_probe>)
set_tests_properties(window_input PROPERTIES TIMEOUT 60 LABELS window)

# A game controller in the window: SDL's virtual joystick, driven from inside
# the program's process by a small driver linked with the window.
add_executable(window_gamepad window_gamepad.cpp)
target_link_libraries(window_gamepad PRIVATE graphics_sdl blockcast_lib polycast_lib voxelmouse_lib)
add_test(NAME window_gamepad COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_gamepad.sh
                                     $<TARGET_FILE:window_gamepad> $<TARGET_FILE:castrun>)
set_tests_properties(window_gamepad PROPERTIES TIMEOUT 120 LABELS window)

# F3's plan beside the picture: the window's size, the plan's keys kept from
# the programs, the probe, the plan scaled with the picture.
add_test(NAME window_plan
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_plan.sh $<TARGET_FILE:window_probe>
                 $<TARGET_FILE:blockcast> $<TARGET_FILE:voxelmouse>)
set_tests_properties(window_plan PROPERTIES TIMEOUT 90 LABELS window)
