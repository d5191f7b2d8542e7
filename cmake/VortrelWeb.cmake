# The browser build (Emscripten, wasm32): the machine and the three programs in one module,
# vortrel.js and vortrel.wasm, with the page (index.html) beside them in VORTREL_SITE_DIR; and
# the test suites built for wasm32 and run under node. Included by CMakeLists.txt in place of
# the native build when the Emscripten toolchain configures the tree (`make web`).
include_guard(GLOBAL)

set(VORTREL_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page, .js and .wasm go")
option(VORTREL_WEB_TESTS "Build the test suites for node" ON)
# No SDL, X or libpng here (their Emscripten ports cannot be downloaded, and pkg-config would
# still find the native ones): the page is the window, the canvas makes the PNG.
set(VORTREL_WINDOW OFF)

# A run ends by an exception (a host's end, a program's exit) caught at the entry.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The threaded module's own configuration (host/web.cmake starts it from the default one):
# every object of a module with shared memory must be compiled for it.
option(VORTREL_WEB_THREADS "Build the threaded module (the program on a worker) alone" OFF)
if(VORTREL_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/VortrelLibraries.cmake)
vortrel_add_libraries()
add_subdirectory(host lib/host)

# What `make web` builds: the site alone (the page, the module beside it and any other module
# the page loads), without the node suites, which `make web-test` builds with everything else.
add_custom_target(web_site)
foreach(part vortrel web_page vortrel_threads)
  if(TARGET ${part})
    add_dependencies(web_site ${part})
  endif()
endforeach()

if(VORTREL_WEB_TESTS)
  # node runs the suites built for wasm32; its built-in fetch would break the generated loader.
  find_program(NODE_EXECUTABLE node REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_EXECUTABLE} --no-experimental-fetch)
  enable_testing()
  add_subdirectory(tests)
endif()
