# The threaded module, vortrel-threads.js/.wasm with its worker script
# vortrel-threads.worker.js: the same programs and page host as vortrel.js, built in a
# configuration of its own (VORTREL_WEB_THREADS: every object compiled with -pthread). The
# program runs on a worker of the page, whose waits block on shared memory (no Asyncify), and
# chaoplot's sweep computes on further workers, one per hardware thread.
add_library(web_host STATIC web_host.cpp web_worker_page.cpp web_display.cpp)
target_compile_definitions(web_host PUBLIC VORTREL_PAGE_ON_WORKER)
target_link_libraries(web_host PUBLIC host)
target_compile_options(web_host PRIVATE -msimd128)  # as in web.cmake

add_executable(vortrel-threads web_main.cpp)
target_link_libraries(vortrel-threads PRIVATE web_host)
target_link_options(vortrel-threads PRIVATE
    -sMODULARIZE=1
    -sEXPORT_NAME=createVortrelThreads
    -sENVIRONMENT=web,worker
    -sUSE_PTHREADS=1
    # The run's thread and a sweep worker for every hardware thread (the run's thread only
    # draws while they compute), loaded before the run starts so that no thread waits for a
    # worker script.
    -sPTHREAD_POOL_SIZE=navigator.hardwareConcurrency+1
    # A sweep worker's stack holds one column's run: musl's native default is half of this.
    # (The run's own thread asks for a native main thread's 8 MB.)
    -sDEFAULT_PTHREAD_STACK_SIZE=262144
    # Shared memory cannot grow under the page's views of it without their knowing: a fixed
    # heap, far more than a run takes.
    -sINITIAL_MEMORY=268435456
    -sALLOW_MEMORY_GROWTH=0
    # A refused allocation returns null (a thread's stack: the sweep goes on with fewer
    # workers; a program's far heap: its own message) instead of aborting the module.
    -sABORTING_MALLOC=0
    -sEXPORTED_FUNCTIONS=_vortrel_start,_vortrel_wake_word,_vortrel_display,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8,UTF8ToString
    -sFILESYSTEM=0)
set_target_properties(vortrel-threads PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORTREL_SITE_DIR})
