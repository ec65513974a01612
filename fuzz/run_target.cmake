# Runs one fuzz target for a fixed number of executions from a fixed seed, starting from the
# committed seeds (SEEDS) and keeping what it finds in a scratch folder (WORK). LIMITS holds
# the target's own libFuzzer limits, if any (-malloc_limit_mb=...), as a list.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${WORK}-artifacts)
execute_process(COMMAND ${TARGET} -seed=1 -runs=${RUNS} -max_len=8192 ${LIMITS}
                        -artifact_prefix=${WORK}-artifacts/ ${WORK} ${SEEDS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${status}); the input is in ${WORK}-artifacts")
endif()
