| Runaway code that never branches back relative to the pc. Offsets: 0 a
| JMP (A0) to itself; 4 a jump through A1, which the test points at zeroed
| memory, where execution runs on through ORI.B #0,D0 for ever.
	.text
entries:
	bra.w	jump_to_itself
	bra.w	run_off

jump_to_itself:
	lea	1f(%pc),%a0
1:	jmp	(%a0)

run_off:
	jmp	(%a1)
