# Each program's command line: --help, --version and bad arguments, checked
# against the README's table of its controls (tests/program_args.sh).
foreach(program IN LISTS CAST_PROGRAMS)
  if(TARGET ${program})
    add_test(NAME args_${program}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/program_args.sh $<TARGET_FILE:${program}>
                     ${PROJECT_SOURCE_DIR}/README.md)
    set_tests_properties(args_${program} PROPERTIES LABELS args)
  endif()
endforeach()
