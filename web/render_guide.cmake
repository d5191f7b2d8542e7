# Writes the user's guide for the page's site: GUIDE (docs/guide.md) rendered by PANDOC (with
# the link filter FILTER) to OUT_DIR/guide.html, and every picture it shows copied beside it
# at the same relative path, so that the page's "What is this?" panel can link to a program's
# section. Refuses (and writes nothing) when the rendered guide lacks the section of a program
# the page has (each program's section anchor is its name, as the panel links to it; the names
# are read from the page's constants CONSTANTS), or shows a picture that is not in the tree.
get_filename_component(docs ${GUIDE} DIRECTORY)
set(rendered ${OUT_DIR}/guide.html.part)
execute_process(
  COMMAND ${PANDOC} --from=gfm --to=html5 --standalone --no-highlight --lua-filter=${FILTER}
          "--metadata=pagetitle:Vortrel user's guide" --metadata=lang:en --output=${rendered}
          ${GUIDE}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${rendered})
  message(FATAL_ERROR "pandoc could not render ${GUIDE} (status ${status})")
endif()
file(READ ${rendered} html)

file(READ ${CONSTANTS} constants)
string(REGEX MATCHALL "name: \"[^\"]+\"" names "${constants}")
if(NOT names)
  message(FATAL_ERROR "${CONSTANTS} names no program")
endif()
foreach(name IN LISTS names)
  string(REGEX REPLACE "^name: \"(.*)\"$" "\\1" program "${name}")
  string(FIND "${html}" "id=\"${program}\"" at)
  if(at EQUAL -1)
    file(REMOVE ${rendered})
    message(FATAL_ERROR "${GUIDE} has no section \"## ${program}\": the page's panel links "
                        "to guide.html#${program}")
  endif()
endforeach()

string(REGEX MATCHALL "<img src=\"[^\"]+\"" images "${html}")
set(pictures "")
foreach(image IN LISTS images)
  string(REGEX REPLACE "^<img src=\"(.*)\"$" "\\1" picture "${image}")
  if(picture MATCHES "^/|^[A-Za-z][A-Za-z0-9+.-]*:|(^|/)\\.\\.(/|$)" OR NOT EXISTS ${docs}/${picture})
    file(REMOVE ${rendered})
    message(FATAL_ERROR "${GUIDE} shows ${picture}, which is not a file under ${docs}")
  endif()
  list(APPEND pictures ${picture})
endforeach()
list(REMOVE_DUPLICATES pictures)
foreach(picture IN LISTS pictures)
  get_filename_component(folder ${OUT_DIR}/${picture} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${docs}/${picture} ${OUT_DIR}/${picture} ONLY_IF_DIFFERENT)
endforeach()
file(RENAME ${rendered} ${OUT_DIR}/guide.html)
