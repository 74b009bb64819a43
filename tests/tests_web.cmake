# The web version in headless Chromium (label web): each program played from
# two scripts with real input events must end on castrun's picture, and the
# page's list, addresses, buttons and map loading must work. Registered when
# the web version is built (-DCAST_WEB=ON).
if(CAST_WEB)
  find_program(CAST_CHROMIUM NAMES chromium chromium-browser)
  # Debian's Python, which has python3-websocket, whatever python3 is first on PATH.
  find_program(CAST_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT CAST_CHROMIUM OR NOT CAST_DEBIAN_PYTHON)
    message(WARNING "web tests left out: no chromium or no /usr/bin/python3")
    return()
  endif()
  set(webtest ${CAST_DEBIAN_PYTHON} ${PROJECT_SOURCE_DIR}/web/webtest.py)
  # Every program from its two scripts with WebGL2, then blockcast (a palette
  # page) and voxelcave (a true-colour one) through a 2D canvas, the page's
  # fallback where the browser has no WebGL2: all in one browser, whose start
  # costs more CPU time than a program's two scripts. Each program's failure
  # is named in the output.
  add_test(NAME web_pixels
    COMMAND ${webtest} pixels-all ${CAST_WEB_SITE} $<TARGET_FILE:castrun> ${PROJECT_SOURCE_DIR})
  set_tests_properties(web_pixels PROPERTIES LABELS web TIMEOUT 600)
  add_test(NAME web_page
    COMMAND ${webtest} page ${CAST_WEB_SITE} $<TARGET_FILE:castrun> ${PROJECT_SOURCE_DIR}
      --screenshots ${CMAKE_BINARY_DIR}/web-screenshots)
  set_tests_properties(web_page PROPERTIES LABELS web TIMEOUT 600)
  add_test(NAME web_offline
    COMMAND ${webtest} offline ${CAST_WEB_SITE} $<TARGET_FILE:castrun> ${PROJECT_SOURCE_DIR})
  set_tests_properties(web_offline PROPERTIES LABELS web TIMEOUT 300)
  add_test(NAME web_play
    COMMAND ${webtest} play ${CAST_WEB_SITE} $<TARGET_FILE:castrun> ${PROJECT_SOURCE_DIR}
      --screenshots ${CMAKE_BINARY_DIR}/web-screenshots)
  set_tests_properties(web_play PROPERTIES LABELS web TIMEOUT 300)
endif()
