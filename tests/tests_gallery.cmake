# The committed pictures from the programs as this tree built them
# (tests/gallery_check.sh); the unit tests check them again in-process.
foreach(program IN LISTS CAST_PROGRAMS)
  add_test(NAME gallery_${program}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/gallery_check.sh $<TARGET_FILE:castrun>
                   ${PROJECT_SOURCE_DIR} ${program})
  set_tests_properties(gallery_${program} PROPERTIES LABELS gallery)
endforeach()

# Every plan's texts placed inside their panels, none over another, all listed.
add_test(NAME plan_texts
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/plan_texts_check.py
                 $<TARGET_FILE:castrun> ${PROJECT_SOURCE_DIR})
set_tests_properties(plan_texts PROPERTIES LABELS gallery)
