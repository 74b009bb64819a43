# test_docs installs the documentation into a fresh prefix with this cmake.
if(TARGET test_docs)
  target_compile_definitions(test_docs PRIVATE CAST_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()
