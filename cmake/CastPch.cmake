# The standard headers that nearly every file includes, parsed once by clang
# into a precompiled header that every other target of the tree reuses:
# parsing them was about half of a renderer's compile time there. clang
# reads such a header lazily, and takes definitions a file adds on its
# command line; g++ maps the whole of its header into every file it
# compiles, which cost about what it saved, so g++ parses them as before.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/cast_pch.cpp CONTENT "// the standard headers, precompiled\n")
  add_library(cast_pch OBJECT ${PROJECT_BINARY_DIR}/cast_pch.cpp)
  target_precompile_headers(cast_pch PRIVATE <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib>
                            <cstring> <memory> <numbers> <optional> <span> <string> <string_view>
                            <utility> <vector>)
  # Without a timestamp in it, ccache can keep the files that include it.
  target_compile_options(cast_pch PRIVATE -Xclang -fno-pch-timestamp)
endif()

# cast_reuse_pch(DIR): every C++ target defined under DIR, with no
# precompiled header of its own and the tree's optimisation, reuses cast_pch's.
function(cast_reuse_pch dir)
  if(NOT TARGET cast_pch)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" AND NOT target STREQUAL "cast_pch"
       AND NOT own AND NOT reused AND NOT "-O0" IN_LIST options AND sources)
      target_precompile_headers(${target} REUSE_FROM cast_pch)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cast_reuse_pch(${subdirectory})
  endforeach()
endfunction()
