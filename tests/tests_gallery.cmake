# The committed pictures from the programs as this tree built them
# (tests/gallery_check.sh); the unit tests check them again in-process.
foreach(program IN LISTS CAST_PROGRAMS)
  add_test(NAME gallery_${program}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/gallery_check.sh $<TARGET_FILE:castrun>
                   ${PROJECT_SOURCE_DIR} ${program})
  set_tests_properties(gallery_${program} PROPERTIES LABELS gallery)
endforeach()
