// An X-macro table (no include guard). Every routine of the intro program
// cdi_bumper, one row each, sorted by guest entry: the one place that names a
// routine's entry and the entries guest data or callers name (its labels).
// Include with both macros defined:
//   ROUTINE_DECL(name, entry, labels...)   a routine built here
//   ROUTINE_ENTRY(name, entry)             a routine not built yet
// Arguments in D0, D1, then stack longs; result in D0; globals from A6.
ROUTINE_DECL(bumper_cstart, 0x0e0054, 0x0e024e)   // kernel entry; 0x0e024e: the error path
ROUTINE_DECL(bumper_stack_init, 0x0e0156)
ROUTINE_DECL(bumper_stack_check, 0x0e0170)   // D0 = -frame size
ROUTINE_DECL(bumper_write_error, 0x0e019c)   // A0 = text, to path 2
ROUTINE_DECL(bumper_trap_handler, 0x0e01be)
ROUTINE_DECL(bumper_copy_text, 0x0e028e, 0x0e0292)   // A0 = source, A1 = destination
ROUTINE_DECL(bumper_main, 0x0e0294)   // (argc, argv, envp)
ROUTINE_DECL(bumper_find_item, 0x0e043a)   // (block, name or key)
ROUTINE_DECL(bumper_find_item_by_key, 0x0e051a)   // (block, key)
ROUTINE_DECL(bumper_find_item_by_name, 0x0e05a6)   // (block, name)
ROUTINE_DECL(bumper_play_intro, 0x0e064e)
ROUTINE_DECL(bumper_fade, 0x0e0a84, 0x0e0aac, 0x0e0abe, 0x0e0aee)   // (level); set-ups of the state switch
ROUTINE_DECL(bumper_play_setup, 0x0e0bb2)
ROUTINE_DECL(bumper_signal_handler, 0x0e0e50)   // (signal)
ROUTINE_DECL(bumper_release_buffers, 0x0e0fe0)
ROUTINE_DECL(bumper_display_setup, 0x0e103e)
ROUTINE_DECL(bumper_make_pcb, 0x0e120a)
ROUTINE_DECL(bumper_make_pcl, 0x0e12c0)
ROUTINE_DECL(bumper_alloc_video_memory, 0x0e137a)   // (size, type)
ROUTINE_DECL(bumper_free_memory, 0x0e13ca)   // (address)
ROUTINE_DECL(bumper_strdup, 0x0e149a)   // (string)
ROUTINE_DECL(bumper_csd_devname, 0x0e14ce)   // (type, index)
ROUTINE_DECL(bumper_csd_field, 0x0e15b6)   // (line)
ROUTINE_DECL(bumper_ss_play, 0x0e162e)   // (path, pcb)
ROUTINE_DECL(bumper_ss_abort, 0x0e163a)   // (path)
ROUTINE_DECL(bumper_get_position, 0x0e1736)   // (path)
ROUTINE_DECL(bumper_dc_write_lct_instr, 0x0e17bc)   // (path, lct, line, column, instruction)
ROUTINE_DECL(bumper_dc_write_fct_instr, 0x0e17c8)   // (path, fct, index, instruction)
ROUTINE_DECL(bumper_dc_write_fct, 0x0e183a)   // (path, fct, first, count, buffer)
ROUTINE_DECL(bumper_pt_read, 0x0e1850)   // (path, &state, &x, &y)
ROUTINE_DECL(bumper_pt_signal, 0x0e1890)   // (path, signal)
ROUTINE_DECL(bumper_srqcmem, 0x0e18ba)   // (size, type)
ROUTINE_DECL(bumper_compare, 0x0e193a)   // (s1, s2)
ROUTINE_DECL(bumper_strlen, 0x0e19ae)   // (string)
ROUTINE_DECL(bumper_strcpy, 0x0e19cc)   // (destination, source)
ROUTINE_DECL(bumper_atoi, 0x0e1a1c, 0x0e1a32)   // (string)
ROUTINE_DECL(bumper_strtol, 0x0e1a3e)   // (string, &end, base)
ROUTINE_DECL(bumper_strtol_core, 0x0e1ae4)   // (string, &end, base)
ROUTINE_DECL(bumper_init_streams, 0x0e1c70)
ROUTINE_DECL(bumper_heap_add_area, 0x0e1c9e)   // (area)
ROUTINE_DECL(bumper_heap_grow, 0x0e1d2c)   // (units)
ROUTINE_DECL(bumper_malloc, 0x0e1d84)   // (size)
ROUTINE_DECL(bumper_heap_unit, 0x0e1dea)
ROUTINE_DECL(bumper_alloc, 0x0e1e2e)   // (size)
ROUTINE_DECL(bumper_free_core, 0x0e203a)   // (block, size)
ROUTINE_DECL(bumper_free, 0x0e2070)   // (address)
ROUTINE_DECL(bumper_heap_insert, 0x0e215a)   // (block, size)
ROUTINE_DECL(bumper_heap_owns, 0x0e21ea)   // (block, size)
ROUTINE_DECL(bumper_heap_release, 0x0e22bc)   // (free block)
ROUTINE_DECL(bumper_memset, 0x0e243e)   // (destination, byte, count)
ROUTINE_DECL(bumper_umul, 0x0e24f4)   // (a, b) -> D0 low, D1 high
ROUTINE_DECL(bumper_udivmod, 0x0e2566)   // (dividend, divisor) -> D0 quotient, D1 remainder
ROUTINE_DECL(bumper_parse_args, 0x0e25ea)   // A0 = text, D5 = length, D2 = count
ROUTINE_DECL(bumper_open, 0x0e268a)   // (name, mode)
ROUTINE_DECL(bumper_close, 0x0e26a0)   // (path)
ROUTINE_DECL(bumper_readln, 0x0e27a4)   // (path, buffer, count)
ROUTINE_DECL(bumper_lseek, 0x0e27ee)   // (path, offset, whence)
ROUTINE_DECL(bumper_sleep_seconds, 0x0e287a)   // (seconds)
ROUTINE_DECL(bumper_sleep, 0x0e2880)   // (ticks)
ROUTINE_DECL(bumper_setsys, 0x0e29a8)   // (offset, size)
ROUTINE_DECL(bumper_attach, 0x0e2a08)   // (name, type)
ROUTINE_DECL(bumper_unload, 0x0e2a54)   // (name, type)
ROUTINE_DECL(bumper_srqmem, 0x0e2b36)   // (size)
ROUTINE_DECL(bumper_srtmem, 0x0e2b50)   // (size, address)
ROUTINE_DECL(bumper_intercept, 0x0e2b66)   // (handler)
ROUTINE_DECL(bumper_intercept_entry, 0x0e2b82, 0x0e2b8a)   // entered by the kernel, D1 = signal
ROUTINE_DECL(bumper_sigmask, 0x0e2b8e)   // (level)
ROUTINE_DECL(bumper_exit, 0x0e2bc6, 0x0e2bd0, 0x0e2bd4)   // (status)
ROUTINE_DECL(bumper_exit_now, 0x0e2bdc)   // (status)
ROUTINE_DECL(bumper_error_return, 0x0e2be6)
ROUTINE_DECL(bumper_return, 0x0e2bec)
ROUTINE_DECL(bumper_return_end, 0x0e2bee)
