# The fuzzers, about 20 seconds each, where clang can build a libFuzzer
# target: bspcast's map reader, castrun's script parser, bspbuild's wall-list
# reader and builder.
find_program(CAST_CLANGXX clang++)
if(CAST_CLANGXX)
  foreach(target IN ITEMS bspcast castrun_script bspbuild)
    add_test(NAME fuzz_${target}
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/fuzz.sh ${target} ${PROJECT_BINARY_DIR} 20)
    set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 900 LABELS fuzz)
  endforeach()
else()
  message(STATUS "fuzz: no clang++, the fuzzers are not run (./test.sh installs clang)")
endif()
