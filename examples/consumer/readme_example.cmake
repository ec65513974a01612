# Checks that the README's host-program example is this folder's main.cc, which the build
# compiles and runs against the installed package: the README's first C++ block after
# "## Using it from a host program" must equal main.cc without its opening comment.
# SECTION and LANGUAGE name another section and block (examples/c_host/main.c is the first
# C block after "## Using corvane from C and other languages").
#   cmake -DREADME=README.md -DMAIN=examples/consumer/main.cc [-DSECTION=...] [-DLANGUAGE=c]
#         -P readme_example.cmake
if(NOT DEFINED SECTION)
  set(SECTION "## Using it from a host program")
endif()
if(NOT DEFINED LANGUAGE)
  set(LANGUAGE cpp)
endif()
file(READ ${README} readme)
string(FIND "${readme}" "${SECTION}" section)
if(section EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"${SECTION}\"")
endif()
string(SUBSTRING "${readme}" ${section} -1 readme)
string(FIND "${readme}" "```${LANGUAGE}\n" open)
string(SUBSTRING "${readme}" ${open} -1 readme)
string(LENGTH "```${LANGUAGE}\n" fence)
string(SUBSTRING "${readme}" ${fence} -1 readme)
string(FIND "${readme}" "```" close)
string(SUBSTRING "${readme}" 0 ${close} example)

# The opening comment: lines of // or one /* ... */ block.
file(READ ${MAIN} main)
string(REGEX REPLACE "^(//[^\n]*\n)+" "" main "${main}")
string(FIND "${main}" "*/\n" end_of_comment)
if(main MATCHES "^/\\*" AND NOT end_of_comment EQUAL -1)
  math(EXPR body "${end_of_comment} + 3")
  string(SUBSTRING "${main}" ${body} -1 main)
endif()
if(NOT example STREQUAL main)
  message(FATAL_ERROR "The README's example differs from ${MAIN}; copy it (without its "
                      "opening comment) into the README")
endif()
