# Writes OUT: the page PAGE with the script SCRIPT in place of its @PAGE_JS@ line.
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
string(FIND "${page}" "@PAGE_JS@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no @PAGE_JS@ line for the script")
endif()
string(REPLACE "@PAGE_JS@" "${script}" page "${page}")
file(WRITE ${OUT} "${page}")
