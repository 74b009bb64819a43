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
  foreach(program IN LISTS CAST_PROGRAMS)
    add_test(NAME web_pixels_${program}
      COMMAND ${webtest} pixels ${CAST_WEB_SITE} $<TARGET_FILE:castrun> ${PROJECT_SOURCE_DIR}
        ${program} ${PROJECT_SOURCE_DIR}/docs/${program}.script
        ${PROJECT_SOURCE_DIR}/web/scripts/${program}.script)
    set_tests_properties(web_pixels_${program} PROPERTIES LABELS web TIMEOUT 300)
  endforeach()
  # The page's fallback where the browser has no WebGL2: the program converts
  # the page for a 2D canvas, from a palette page and from a true-colour one.
  foreach(program IN ITEMS blockcast voxelcave)
    add_test(NAME web_pixels_2d_${program}
      COMMAND ${webtest} pixels --present 2d ${CAST_WEB_SITE} $<TARGET_FILE:castrun>
        ${PROJECT_SOURCE_DIR} ${program} ${PROJECT_SOURCE_DIR}/docs/${program}.script
        ${PROJECT_SOURCE_DIR}/web/scripts/${program}.script)
    set_tests_properties(web_pixels_2d_${program} PROPERTIES LABELS web TIMEOUT 300)
  endforeach()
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
