# The machine and the programs' libraries, one target per folder, added the same way by the
# main build and by the fuzz build. Their build folders live under lib/ so that the program
# binaries can sit at the top of the build folder (build/chaoplot would otherwise clash with
# the chaoplot/ folder's).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/VortrelFlags.cmake)

macro(vortrel_add_libraries)
  foreach(folder platform video planar common dynamics chaoplot unchained chains)
    add_subdirectory(${VORTREL_ROOT}/${folder} lib/${folder})
  endforeach()
endmacro()
