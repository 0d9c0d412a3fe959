# Compiler settings shared by every build, and helpers for targets.

# Floating point: SSE2 scalar everywhere, no contraction into fused operations,
# so that every build computes the same bits. GCC 12's straight-line (SLP)
# vectorizer drops the single-precision rounding of "(double)(float)x" when it
# pairs two such stores, so it is off: results rounded to single stay rounded.
add_compile_options(-msse2 -mfpmath=sse -ffp-contract=off -fno-fast-math
                    -fno-tree-slp-vectorize
                    -Wall -Wextra -Wno-unused-parameter)

# The alignment check is named so that it stays on: no float may be read
# through a misaligned pointer, whatever rows a host hands over.
if(TW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,alignment -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,alignment)
endif()

if(WIN32)
  # Nothing beside our own files may be needed at run time: link the C++ and
  # thread run times in.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(TW_I686 ON)
  endif()
endif()

# Processor builds live in files named for their instruction set; only those
# files are compiled for it, so the generic code never uses newer instructions.
function(tw_processor_flags)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "_sse41\\.cpp$")
      set_source_files_properties(${src} TARGET_DIRECTORY tw_primitives
                                  PROPERTIES COMPILE_OPTIONS "-msse4.1")
    elseif(src MATCHES "_ssse3\\.cpp$")
      set_source_files_properties(${src} TARGET_DIRECTORY tw_primitives
                                  PROPERTIES COMPILE_OPTIONS "-mssse3")
    endif()
  endforeach()
endfunction()

# tw_add_family(<name> SOURCES ...): adds a family's sources to the primitives library.
# Families live in sub-directories, so the processor flags are set on the sources
# as seen from the library's own directory.
function(tw_add_family name)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  set(sources)
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(src ${src} ABSOLUTE)
    list(APPEND sources ${src})
  endforeach()
  tw_processor_flags(${sources})
  target_sources(tw_primitives PRIVATE ${sources})
endfunction()
