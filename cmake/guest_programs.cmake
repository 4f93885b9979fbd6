# Guest programs: 68000 assembly assembled at build time and linked into a
# program as bytes, so that it needs no files when it runs (the Windows tests
# run under wine with nothing beside them).
#
#   qarvex_guest_programs(<target> <source.s>...)
#
# Each source is assembled with `m68k-linux-gnu-as -m68000` and its .text
# section taken out with `m68k-linux-gnu-objcopy -O binary`. For <name>.s the
# target gets
#
#   extern const uint8_t guest_<name>[];      // the assembled bytes
#   extern const size_t guest_<name>_size;
#
# declared in the generated header "guest_programs/<name>.h" on the target's
# include path. The bytes are not linked: the code must be position-independent
# (PC-relative branches, LEA label(%pc)) or name absolute addresses as numbers;
# the caller copies it into guest memory where it likes (guest_copy_in).
# Registers take the % prefix (move.l %d0,(%a0)+).
include_guard(GLOBAL)

find_program(QARVEX_M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(QARVEX_M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)

function(qarvex_guest_programs target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/guest_programs)
  set(embed_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_binary.cmake)
  foreach(source ${ARGN})
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(name ${source} NAME_WE)
    set(object ${out_dir}/${name}.o)
    set(binary ${out_dir}/${name}.bin)
    set(cpp ${out_dir}/${name}.cpp)
    add_custom_command(
      OUTPUT ${cpp} ${out_dir}/guest_programs/${name}.h
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}/guest_programs
      COMMAND ${QARVEX_M68K_AS} -m68000 -o ${object} ${source}
      COMMAND ${QARVEX_M68K_OBJCOPY} -O binary -j .text ${object} ${binary}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DSYMBOL=guest_${name} -DCPP=${cpp}
              -DHEADER=${out_dir}/guest_programs/${name}.h -P ${embed_script}
      DEPENDS ${source} ${embed_script}
      COMMENT "Assembling guest program ${name}.s"
      VERBATIM)
    target_sources(${target} PRIVATE ${cpp})
  endforeach()
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
