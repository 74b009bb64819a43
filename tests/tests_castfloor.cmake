# castfloor's command line: --help, --version and a missing program
# (tests/castfloor_args.sh).
if(TARGET castfloor)
  add_test(NAME args_castfloor COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/castfloor_args.sh
                                       $<TARGET_FILE:castfloor>)
endif()
