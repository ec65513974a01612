# Checks that the README's host-program example is this folder's main.cc, which the build
# compiles and runs against the installed package: the README's first C++ block after
# "## Using it from a host program" must equal main.cc without its opening comment.
#   cmake -DREADME=README.md -DMAIN=examples/consumer/main.cc -P readme_example.cmake
file(READ ${README} readme)
string(FIND "${readme}" "## Using it from a host program" section)
if(section EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"Using it from a host program\"")
endif()
string(SUBSTRING "${readme}" ${section} -1 readme)
string(FIND "${readme}" "```cpp\n" open)
string(SUBSTRING "${readme}" ${open} -1 readme)
string(LENGTH "```cpp\n" fence)
string(SUBSTRING "${readme}" ${fence} -1 readme)
string(FIND "${readme}" "```" close)
string(SUBSTRING "${readme}" 0 ${close} example)

file(READ ${MAIN} main)
string(REGEX REPLACE "^(//[^\n]*\n)+" "" main "${main}")
if(NOT example STREQUAL main)
  message(FATAL_ERROR "The README's example differs from ${MAIN}; copy main.cc (without its "
                      "opening comment) into the README")
endif()
