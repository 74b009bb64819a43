# The web version, built by Emscripten in its own build tree (web-build/)
# from the same sources, installed as a static site in share/raycasting/web/.
# Nothing is downloaded: Debian's emscripten needs node-acorn, found through
# NODE_PATH when the Node.js on the machine is not Debian's own.
find_program(EMCMAKE emcmake REQUIRED)
set(CAST_WEB_DIR ${CMAKE_BINARY_DIR}/web-build)
set(CAST_WEB_SITE ${CAST_WEB_DIR}/web/site)
set(cast_web_env ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")
# Emscripten is Debian's, run by Debian's Python whatever python3 comes first
# on PATH (a version manager's shim there costs half a second of CPU a call);
# it runs its compiler through ccache as well when this build does.
find_program(CAST_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(CAST_DEBIAN_PYTHON)
  list(APPEND cast_web_env EMSDK_PYTHON=${CAST_DEBIAN_PYTHON})
endif()
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  list(APPEND cast_web_env EM_COMPILER_WRAPPER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
# Under make the web build joins the outer make's jobs ($(MAKE) shares its
# job slots); under another generator it runs its own, one a core.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(cast_web_build ${cast_web_env} $(MAKE))
else()
  cmake_host_system_information(RESULT cast_cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(cast_web_build ${cast_web_env} ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${cast_cores})
endif()
# make's line for each file built, as in this tree.
set(cast_rule_messages ON)
if(DEFINED CMAKE_RULE_MESSAGES)
  set(cast_rule_messages ${CMAKE_RULE_MESSAGES})
endif()
include(ExternalProject)
ExternalProject_Add(web
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CAST_WEB_DIR}
  CONFIGURE_COMMAND ${cast_web_env} ${EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_RULE_MESSAGES=${cast_rule_messages}
  BUILD_COMMAND ${cast_web_build}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
install(DIRECTORY ${CAST_WEB_SITE}/ DESTINATION share/raycasting/web)
