# The browser build of host/: the scripted layer, the key table and translation, the live-run
# core with the pointer mapping, and the page's live host, linked with the three programs into
# one module. The command line's launcher, the SDL window and the libpng writer stay out.
list(FILTER HOST_SOURCES EXCLUDE REGEX "/(launcher|png|cpu_count)\\.cpp$")
add_library(host STATIC ${HOST_SOURCES})
target_include_directories(host PUBLIC ${VORTREL_ROOT})
target_link_libraries(host PUBLIC platform platform_internals chaoplot_core chains_core)

if(VORTREL_WEB_THREADS)
  include(${CMAKE_CURRENT_LIST_DIR}/web_threads.cmake)
  return()
endif()

add_library(web_host STATIC web_host.cpp web_display.cpp)
target_link_libraries(web_host PUBLIC host)
# The present's conversion and comparison of every pixel, vectorised on wasm's 128-bit SIMD
# (which the module needs anyway for the sweep's lanes). The rest of the module stays scalar:
# SIMD everywhere makes it larger for little more (docs/performance.md has the figures).
target_compile_options(web_host PRIVATE -msimd128)

add_executable(vortrel web_main.cpp)
target_link_libraries(vortrel PRIVATE web_host)
# The link optimises for size (-Os after the build type's -O3), which times the same as -O3.
# Not -Oz: it changes the adaptive sweep's picture. The objects stay at -O3.
set(WEB_LINK_OPTIONS
    -Os
    -sMODULARIZE=1
    -sEXPORT_NAME=createVortrel
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sMALLOC=emmalloc
    -sEXPORTED_FUNCTIONS=_vortrel_run,_vortrel_display,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8,UTF8ToString
    -sFILESYSTEM=0)

# The machine's waits suspend the module and hand the page's thread back to the browser
# (Asyncify). Only the functions that can be on the stack at such a wait are instrumented: the
# module is first linked without Asyncify and with its names, and tools/asyncify_list.py reads
# from it every function that reaches the page's sleep or yield, by direct calls, by indirect
# ones (virtual calls, std::function, function pointers) to a table function of the call's
# signature, and through the exception wrappers (to the one function a constant table index
# names, else to every function of the wrapper's signature). That leaves the force laws, the
# scan-out and most drawing uninstrumented, which saves most of the size Asyncify adds (the
# figures are in docs/performance.md). Most of what is left comes from the host's virtual calls, whose
# common signatures keep every caller of such a signature listed. Wasm exceptions would do
# away with the wrappers, but this toolchain's Asyncify aborts on them.
add_executable(vortrel_names web_main.cpp)
target_link_libraries(vortrel_names PRIVATE web_host)
target_link_options(vortrel_names PRIVATE ${WEB_LINK_OPTIONS} --profiling-funcs)
set_target_properties(vortrel_names PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                               ${CMAKE_CURRENT_BINARY_DIR}/names)
set(ASYNCIFY_LIST ${CMAKE_CURRENT_BINARY_DIR}/asyncify_only.txt)
# Functions that never wait, though the signature of an indirect call of theirs is one a wait
# has (a virtual call taking only `this` is): the option and script parsers, the text and
# title formatting, the scan-out, the machine's and the hosts' construction and destruction,
# the page's presenting and its launcher's start and end, and the C library's printf and the
# C++ run-time's exception matching. Their indirect calls go to writers, comparers and
# destructors. The script refuses one that reaches a wait by direct calls.
set(ASYNCIFY_NEVER
    "host::parse_host_options*" "host::read_options*" "host::report_line*"
    "host::run_title*" "host::text_screen_utf8*" "host::utf8_to_cp437*"
    "host::cp437_to_utf8*" "host::visible_controls*"
    "host::make_web_host*" "host::install_mouse_script*"
    "host::LiveRun::LiveRun*" "host::LiveRun::~LiveRun*" "host::LiveRun::update_state*"
    "host::LiveRun::update_pointer*" "std::__2::shared_ptr<host::LiveRun::MouseWatch>::~shared_ptr*"
    "(anonymous namespace)::PageLauncher::open*" "(anonymous namespace)::PageLauncher::finish*"
    "host::(anonymous namespace)::WebHost::present*"
    "host::(anonymous namespace)::WebHost::show_state*"
    "host::(anonymous namespace)::WebHost::run_ended*"
    "host::(anonymous namespace)::WebHost::~WebHost*"
    "host::ScriptedHost::ScriptedHost*" "host::ScriptedHost::~ScriptedHost*"
    "host::KeyScriptPlayer::KeyScriptPlayer*" "host::KeyScriptPlayer::~KeyScriptPlayer*"
    "platform::Machine::Machine*" "platform::Machine::~Machine*"
    "platform::Machine::State::State*" "platform::Machine::scan_out*"
    "platform::Machine::set_mouse_driver*"
    "printf_core" "fmt_fp" "pop_arg" "out" "pad" "__fwritex" "fflush"
    "__cxa_can_catch" "__cxxabiv1::*")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${ASYNCIFY_LIST}
  COMMAND Python3::Interpreter ${VORTREL_ROOT}/tools/asyncify_list.py
          $<TARGET_FILE_DIR:vortrel_names>/vortrel_names.wasm ${ASYNCIFY_LIST} web_sleep web_yield
          --never ${ASYNCIFY_NEVER}
  DEPENDS vortrel_names ${VORTREL_ROOT}/tools/asyncify_list.py
  COMMENT "Listing the functions that can be on the stack at a wait"
  VERBATIM)
add_custom_target(vortrel_asyncify_list DEPENDS ${ASYNCIFY_LIST})
add_dependencies(vortrel vortrel_asyncify_list)
list(APPEND WEB_LINK_OPTIONS -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
     -sASYNCIFY_ONLY=@${ASYNCIFY_LIST})
target_link_options(vortrel PRIVATE ${WEB_LINK_OPTIONS})
set_target_properties(vortrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORTREL_SITE_DIR}
                                         LINK_DEPENDS ${ASYNCIFY_LIST})

# The page's constants (the programs, the states, the event kinds, the modifier bits) as a
# script, written from the C++ that defines them (host/page_protocol.h, the table of
# programs) by a small tool of this build, run under node (whose own fetch would break the
# tool's loader).
add_executable(page_constants_tool web_page_constants.cpp)
target_link_libraries(page_constants_tool PRIVATE host)
target_link_options(page_constants_tool PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
find_program(VORTREL_NODE node REQUIRED)
set(PAGE_CONSTANTS ${CMAKE_CURRENT_BINARY_DIR}/page_constants.js)
add_custom_command(
  OUTPUT ${PAGE_CONSTANTS}
  COMMAND ${VORTREL_NODE} --no-experimental-fetch $<TARGET_FILE:page_constants_tool> ${PAGE_CONSTANTS}
  DEPENDS page_constants_tool
  COMMENT "Writing the page's constants"
  VERBATIM)

# index.html is the page with its constants and its script written into it: the site is the
# page, the .js and the .wasm, and the guide the page links to.
set(PAGE_OUT ${VORTREL_SITE_DIR}/index.html)
add_custom_command(
  OUTPUT ${PAGE_OUT}
  COMMAND ${CMAKE_COMMAND} -DPAGE=${VORTREL_ROOT}/web/index.html -DSCRIPT=${VORTREL_ROOT}/web/page.js
          -DCONSTANTS=${PAGE_CONSTANTS} -DOUT=${PAGE_OUT} -P ${VORTREL_ROOT}/web/assemble_page.cmake
  DEPENDS ${VORTREL_ROOT}/web/index.html ${VORTREL_ROOT}/web/page.js ${PAGE_CONSTANTS}
          ${VORTREL_ROOT}/web/assemble_page.cmake
  COMMENT "Writing the page"
  VERBATIM)

# The user's guide beside the page, with the pictures it shows, for the "What is this?"
# panel's link to a program's section (web/render_guide.cmake). Without pandoc the site is not
# built at all, rather than built with a panel whose link leads nowhere.
find_program(VORTREL_PANDOC pandoc)
if(NOT VORTREL_PANDOC)
  message(FATAL_ERROR "The page's site needs pandoc, to render the user's guide it links to "
                      "(Debian: apt-get install pandoc; `make web` installs it as root).")
endif()
set(GUIDE_OUT ${VORTREL_SITE_DIR}/guide.html)
# Every picture the guide may show: its own, the Lab's and those of the page on the devices.
file(GLOB_RECURSE GUIDE_PICTURES CONFIGURE_DEPENDS ${VORTREL_ROOT}/docs/pictures/*.png
     ${VORTREL_ROOT}/docs/page-pictures/*.png)
add_custom_command(
  OUTPUT ${GUIDE_OUT}
  COMMAND ${CMAKE_COMMAND} -DPANDOC=${VORTREL_PANDOC} -DGUIDE=${VORTREL_ROOT}/docs/guide.md
          -DFILTER=${VORTREL_ROOT}/web/guide_links.lua -DCONSTANTS=${PAGE_CONSTANTS}
          -DOUT_DIR=${VORTREL_SITE_DIR} -P ${VORTREL_ROOT}/web/render_guide.cmake
  DEPENDS ${VORTREL_ROOT}/docs/guide.md ${GUIDE_PICTURES} ${VORTREL_ROOT}/web/guide_links.lua
          ${VORTREL_ROOT}/web/render_guide.cmake ${PAGE_CONSTANTS}
  COMMENT "Writing the guide for the page"
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${PAGE_OUT} ${GUIDE_OUT})

# The threaded module beside it (host/web_threads.cmake), from a configuration of its own in
# which every library is compiled for shared memory; the page loads it only when the browser
# gives the page shared memory (crossOriginIsolated).
option(VORTREL_WEB_THREADED_MODULE "Also build vortrel-threads.js/.wasm, the threaded module" ON)
if(VORTREL_WEB_THREADED_MODULE)
  include(ExternalProject)
  ExternalProject_Add(vortrel_threads
    SOURCE_DIR ${VORTREL_ROOT}
    BINARY_DIR ${CMAKE_BINARY_DIR}/threads
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DVORTREL_WEB_THREADS=ON -DVORTREL_WEB_TESTS=OFF
               -DVORTREL_SITE_DIR=${VORTREL_SITE_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD OFF)
endif()
