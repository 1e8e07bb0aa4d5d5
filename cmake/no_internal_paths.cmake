# A folder's internal/ headers are kept off every other library's include
# path (see cw_folder_library), so `#include "x_int.h"` from outside does
# not compile. This closes the way round it: an include that spells a path
# into an internal/ folder fails the configure step, wherever it is written
# outside the tests (which name their few internal paths in
# tests/CMakeLists.txt).
function(cw_check_no_internal_paths)
  file(GLOB_RECURSE srcs
       ${PROJECT_SOURCE_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/*.h)
  set(bad "")
  foreach(f IN LISTS srcs)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    if(rel MATCHES "^(build|tests)/")
      continue()
    endif()
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*internal/")
    if(hits)
      list(APPEND bad "${rel}: ${hits}")
    endif()
  endforeach()
  if(bad)
    list(JOIN bad "\n  " msg)
    message(FATAL_ERROR "An include reaches into another folder's internal/ headers:\n  ${msg}")
  endif()
endfunction()
