# The engine for web pages, built with Emscripten (web/build.sh runs
# emcmake with the WebAssembly SDL2 and libjpeg-turbo of web/deps.sh).
# Makes web/tarvel.js, web/tarvel.wasm and web/index.html (the page
# template) in the build folder: what `tarvelkit web` publishes a game with.

set(web_out ${CMAKE_BINARY_DIR}/web)
target_sources(tarvel PRIVATE ${CMAKE_SOURCE_DIR}/web/web_main.cpp)
set_target_properties(tarvel PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${web_out})
set_property(TARGET tarvel APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/page.js)
target_link_options(tarvel PRIVATE
  # Sleeps deep inside the game (the input wait, wait_sound, videos) hand
  # the page back to the browser and resume later.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  # exit() ends the run: the page shows its end page.
  -sEXIT_RUNTIME=1
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,addRunDependency,removeRunDependency]"
  # SDL's audio resumes the browser's audio context with these (listed in
  # a file: the names begin with a dollar sign).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.txt
  -sENVIRONMENT=web -sMINIFY_HTML=0
  --pre-js ${CMAKE_SOURCE_DIR}/web/page.js)
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${web_out}/index.html COPYONLY)

include(GNUInstallDirs)
install(FILES ${web_out}/tarvel.js ${web_out}/tarvel.wasm ${web_out}/index.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvel/web)

# The video tests (the frame decoder's exactness among them) for Node, on
# the same kernels the page uses.
if(TARVEL_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB web_test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/video/*.cpp)
  list(APPEND web_test_srcs ${CMAKE_SOURCE_DIR}/tests/web/test_main.cpp)
  add_executable(test_video ${web_test_srcs})
  target_include_directories(test_video PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_video PRIVATE TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             TARVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(test_video PRIVATE tarvel_video tarvel_gui tarvel_base gtest)
  set_target_properties(test_video PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Node with the real file system, so the tests find their files.
  target_link_options(test_video PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sASYNCIFY
                      -sEXIT_RUNTIME=1)
endif()
