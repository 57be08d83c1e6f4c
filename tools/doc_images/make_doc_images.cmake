# Makes the guides' pictures (run by the target doc_images, see CMakeLists.txt):
#   cmake -DSNAPSHOT=editor_snapshot -DPNGQUANT=pngquant -DLIST=pictures.txt
#         -DARTWORK=resource -DOUT=docs/images -DWORK=scratch -P make_doc_images.cmake
# Each picture is rendered at full colour into WORK, then written into OUT with a
# palette of `colours` entries. The output is deterministic: the same editor, artwork
# and list give the same files, byte for byte.
foreach(name SNAPSHOT PNGQUANT LIST ARTWORK OUT WORK)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "make_doc_images.cmake needs -D${name}=...")
  endif()
endforeach()
if(NOT EXISTS "${PNGQUANT}")
  message(FATAL_ERROR "pngquant is missing (scripts/setup.sh installs it): ${PNGQUANT}")
endif()

# 128 colours keep a 1200 x 600 panel below about 150 kB and its gradients smooth.
set(colours 128)
# libimagequant may split its work over threads; one thread makes the result the same on
# every machine.
set(ENV{OMP_NUM_THREADS} 1)

file(MAKE_DIRECTORY "${WORK}" "${OUT}")
file(STRINGS "${LIST}" lines)
set(count 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  separate_arguments(words UNIX_COMMAND "${line}")
  list(POP_FRONT words picture)
  execute_process(
    COMMAND "${SNAPSHOT}" --artwork "${ARTWORK}" --out "${WORK}/${picture}" ${words}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "editor_snapshot failed for ${picture}")
  endif()
  execute_process(
    COMMAND "${PNGQUANT}" --force --strip --speed 1 --output "${OUT}/${picture}" ${colours} "${WORK}/${picture}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pngquant failed for ${picture}")
  endif()
  file(SIZE "${OUT}/${picture}" size)
  message(STATUS "${picture}: ${size} bytes")
  math(EXPR count "${count} + 1")
endforeach()
message(STATUS "${count} pictures in ${OUT}")
