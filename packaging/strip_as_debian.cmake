# Runs at install time, after the programs and modules are installed, when
# the install strips (cpack with CPACK_STRIP_FILES, cmake --install --strip):
# strips them as Debian's packaging does. Plain strip leaves the compiler's
# .comment and the .note section, which only tell how the file was built;
# the modules, being shared objects, also lose the symbols no one links to.
if(NOT CMAKE_INSTALL_DO_STRIP)
  return()
endif()
set(program_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ORLENA_PROGRAM_DIR}")
function(strip_as_debian file)
  execute_process(COMMAND "${ORLENA_STRIP}" --remove-section=.comment --remove-section=.note ${ARGN}
                          "${program_dir}/${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ORLENA_STRIP} failed on ${program_dir}/${file}")
  endif()
endfunction()
foreach(program IN LISTS ORLENA_PROGRAMS)
  strip_as_debian(${program})
endforeach()
foreach(module IN LISTS ORLENA_MODULES)
  strip_as_debian(${module} --strip-unneeded)
endforeach()
