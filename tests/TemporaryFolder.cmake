# Run by ctest around the suite, on the temporary folder every test gets as TMPDIR:
#   cmake -DDIR=folder -DMODE=clean -P TemporaryFolder.cmake   empties it before the tests
#   cmake -DDIR=folder -DMODE=check -P TemporaryFolder.cmake   fails when a test left anything in it
if(MODE STREQUAL "clean")
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
elseif(MODE STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true "${DIR}/*" "${DIR}/.*")
  if(left)
    list(JOIN left "\n  " listed)
    message(FATAL_ERROR "the tests left these in the temporary folder:\n  ${listed}")
  endif()
else()
  message(FATAL_ERROR "MODE must be clean or check")
endif()
