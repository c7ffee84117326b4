# Runs at install time: links the landmark model into the program's folder.
# The link is relative when the model lies under the install prefix (the
# Debian package: /usr/lib/corvish-orlena -> ../../share/dlib), which keeps
# it right inside any root the tree is unpacked into and keeps CPack from
# counting the 100 MB model into the package's installed size; it is
# absolute otherwise (say, a prefix of /usr/local or /opt/...).
set(program_dir "${CMAKE_INSTALL_PREFIX}/${ORLENA_PROGRAM_DIR}")
set(target "${ORLENA_MODEL_SOURCE}")
string(FIND "${target}" "${CMAKE_INSTALL_PREFIX}/" at)
if(at EQUAL 0)
  file(RELATIVE_PATH target "${program_dir}" "${target}")
endif()
set(link "$ENV{DESTDIR}${program_dir}/${ORLENA_MODEL_NAME}")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${program_dir}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${program_dir}/${ORLENA_MODEL_NAME}")
