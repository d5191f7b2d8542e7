# The compile settings every build of the tree shares: the main build (CMakeLists.txt) and the
# clang fuzz build (fuzz/CMakeLists.txt) include this right after project(), so the language
# level and the determinism flags cannot drift apart between them.
#
# Sets VORTREL_ROOT (the top of the tree, where every "folder/file.h" include is resolved) and
# defines vortrel_sanitize() for the address and undefined-behaviour sanitizers.
include_guard(GLOBAL)

get_filename_component(VORTREL_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# Results must be the same on every compiler and machine: no contraction into fused
# multiply-adds, no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# Every report stops the run (no recovering past undefined behaviour), and frames are kept for
# readable stacks. For all targets of the directory that calls it and below.
macro(vortrel_sanitize)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endmacro()
