| Loops with calls and compares: D7 + 1 passes, each taking the next word of
| a 16-word table, classifying it in a subroutine (compares and conditional
| branches) and summing the classes in D3, then waiting out a delay of 7
| passes as a game waits: in a DBRA spin (a branch to itself, whose passes
| after the first the interpreter makes at once without decoding them), in a
| SUBQ/BPL loop (every pass decoded), or not at all.
| In: A0 the table, D7 passes - 1. Out: D3 the sum of the classes.
| Entries: +0 the DBRA spin, +4 the SUBQ/BPL loop, +8 no delay.
	.text
	bra.w	spinning
	bra.w	counting
	bra.w	plain

.macro	PASSES delay
	movem.l	%d2/%d4,-(%sp)
	moveq	#0,%d3
1:	move.w	%d7,%d0
	andi.w	#15,%d0
	add.w	%d0,%d0
	move.w	0(%a0,%d0.w),%d1
	bsr.w	classify
	add.w	%d2,%d3
	\delay
	dbra	%d7,1b
	movem.l	(%sp)+,%d2/%d4
	rts
.endm

.macro	SPIN
	moveq	#6,%d4
2:	dbra	%d4,2b
.endm

.macro	COUNT
	moveq	#6,%d4
3:	subq.w	#1,%d4
	bpl.s	3b
.endm

spinning:
	PASSES	SPIN
counting:
	PASSES	COUNT
plain:
	PASSES	

| D2 = 0 for D1.w below 100, 2 above 200, else 1.
classify:
	cmpi.w	#100,%d1
	blt.s	1f
	cmpi.w	#200,%d1
	bgt.s	2f
	moveq	#1,%d2
	rts
1:	moveq	#0,%d2
	rts
2:	moveq	#2,%d2
	tst.w	%d1
	rts
