# cmake -DROOT=<source dir> -P IncludeDirections.cmake
# The media layer and the third-party stand-ins are one library each, so the linker cannot keep
# their folders apart: this keeps their includes pointing one way. Each folder may include only
# the folders listed after it; a new folder needs a line here before the suite passes.
set(rules
  # The model the app calls knows nothing of how media is read, played or exported.
  "platform/av:platform/av"
  "platform/av/ffmpeg:platform/av platform/av/ffmpeg"
  "platform/av/playback:platform/av platform/av/ffmpeg platform/av/playback"
  "platform/av/export:platform/av platform/av/ffmpeg platform/av/export"
  "platform/av/library:platform/av platform/av/library"
  "platform/av/scripted:platform/av platform/av/scripted"
  # Each stand-in is a package of its own; the ads fetch their pictures through the image cache.
  "platform/sdk/ads:platform/sdk/ads platform/sdk/imagecache"
  "platform/sdk/analytics:platform/sdk/analytics"
  "platform/sdk/imagecache:platform/sdk/imagecache"
  "platform/sdk/keychain:platform/sdk/keychain"
  "platform/sdk/logging:platform/sdk/logging"
  "platform/sdk/rating:platform/sdk/rating"
  "platform/sdk/refresh:platform/sdk/refresh"
  "platform/sdk/timer:platform/sdk/timer")

if(NOT ROOT)
  message(FATAL_ERROR "ROOT (the source directory) is not set")
endif()

file(GLOB_RECURSE files RELATIVE ${ROOT}
  ${ROOT}/platform/av/*.h ${ROOT}/platform/av/*.cpp ${ROOT}/platform/sdk/*.h ${ROOT}/platform/sdk/*.cpp)
if(NOT files)
  message(FATAL_ERROR "no sources found under ${ROOT}/platform")
endif()

set(faults "")
foreach(file ${files})
  get_filename_component(folder ${file} DIRECTORY)
  set(allowed "")
  set(known FALSE)
  foreach(rule ${rules})
    string(FIND "${rule}" ":" colon)
    string(SUBSTRING "${rule}" 0 ${colon} rule_folder)
    if(rule_folder STREQUAL folder)
      math(EXPR start "${colon} + 1")
      string(SUBSTRING "${rule}" ${start} -1 list)
      string(REPLACE " " ";" allowed "${list}")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    string(APPEND faults "  ${file}: its folder has no rule\n")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"platform/(av|sdk)/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    get_filename_component(included_folder ${included} DIRECTORY)
    list(FIND allowed ${included_folder} at)
    if(at EQUAL -1)
      string(APPEND faults "  ${file} includes ${included}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the layering:\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "${count} files include one way")
