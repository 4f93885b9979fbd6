| The same D0-pass loop (adding 1 to D1) closed two ways: by JMP (A0), which
| yields only as runaway code does, and by JMP head(PC), a PC-relative
| transfer that yields at the deadline.
| Offsets: 0 the JMP (A0) loop, 4 the JMP head(PC) loop (its head at 8).
	.text
entries:
	bra.w	through_register
	bra.w	pc_relative

pc_relative:
	addq.l	#1,%d1
	subq.l	#1,%d0
	beq.s	1f
	jmp	pc_relative(%pc)
1:	rts

through_register:
	lea	head(%pc),%a0
head:
	addq.l	#1,%d1
	subq.l	#1,%d0
	beq.s	1f
	jmp	(%a0)
1:	rts
