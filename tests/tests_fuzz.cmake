# The fuzzers, twenty seconds each, where clang can build a libFuzzer target:
# bspcast's map reader, castrun's script parser, bspbuild's wall-list reader
# and builder. Where it can, the project's build makes them beforehand (by
# clang, in fuzz/build from tests/fuzz/CMakeLists.txt, as tests/fuzz.sh
# does), so that each test spends its twenty seconds fuzzing.
find_program(CAST_CLANGXX clang++)
if(CAST_CLANGXX)
  execute_process(
    COMMAND sh -c "printf 'extern \"C\" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\\n' | \"$0\" -x c++ -fsanitize=fuzzer - -o \"$1\""
            ${CAST_CLANGXX} ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe
    RESULT_VARIABLE cast_fuzz_probe OUTPUT_QUIET ERROR_QUIET)
  if(cast_fuzz_probe EQUAL 0)
    include(ExternalProject)
    set(cast_fuzz_launcher "")
    if(CMAKE_CXX_COMPILER_LAUNCHER)
      set(cast_fuzz_launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    if(DEFINED CMAKE_RULE_MESSAGES)
      list(APPEND cast_fuzz_launcher -DCMAKE_RULE_MESSAGES=${CMAKE_RULE_MESSAGES})
    endif()
    ExternalProject_Add(fuzzers
      SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
      BINARY_DIR ${PROJECT_BINARY_DIR}/fuzz/build
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CAST_CLANGXX} ${cast_fuzz_launcher}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON)
  else()
    message(STATUS "fuzz: clang++ cannot build a libFuzzer target here, the fuzz tests will "
                   "fail (./test.sh installs libclang-rt-dev)")
  endif()
  foreach(target IN ITEMS bspcast castrun_script bspbuild)
    add_test(NAME fuzz_${target}
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/fuzz.sh ${target} ${PROJECT_BINARY_DIR} 20)
    set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 900 LABELS fuzz COST 20)
  endforeach()
else()
  message(STATUS "fuzz: no clang++, the fuzzers are not run (./test.sh installs clang)")
endif()
