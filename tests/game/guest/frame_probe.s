| An enemy frame's drawing code in the form the playfield data gives it:
| it writes one pixel of colour D7 (the slot) at the pixel x and y of its
| arguments into the page, through the row offsets, and records what it was
| given at 0x250000: D7, D0, the four arguments and the return address.
| Offsets: 0 the drawing code, 80 code that returns with the stack off by
| one long.
	.text
draw:
	move.l	%d7,0x250000
	move.l	%d0,0x250004
	move.l	4(%sp),0x250008
	move.l	8(%sp),0x25000c
	move.l	12(%sp),0x250010
	move.l	16(%sp),0x250014
	move.l	(%sp),0x250018
	move.l	16(%sp),%a0
	move.l	8(%sp),%d1
	lsl.l	#2,%d1
	move.l	0(%a0,%d1.l),%d1
	add.l	12(%sp),%d1
	add.l	4(%sp),%d1
	movea.l	%d1,%a1
	move.b	%d7,(%a1)
	moveq	#-1,%d1
	rts
unbalanced:
	move.l	(%sp)+,%a0
	addq.l	#4,%sp
	jmp	(%a0)
