| A loop with calls, compares and DBRA spins: D7 + 1 passes, each taking the
| next word of a 16-word table, classifying it in a subroutine (compares and
| conditional branches), summing the classes in D3, and then waiting in a
| short DBRA spin as a game waits out a delay.
| In: A0 the table, D7 passes - 1. Out: D3 the sum of the classes.
	.text
passes:
	movem.l	%d2/%d4,-(%sp)
	moveq	#0,%d3
pass:
	move.w	%d7,%d0
	andi.w	#15,%d0
	add.w	%d0,%d0
	move.w	0(%a0,%d0.w),%d1
	bsr.s	classify
	add.w	%d2,%d3
	moveq	#6,%d4
spin:
	dbra	%d4,spin
	dbra	%d7,pass
	movem.l	(%sp)+,%d2/%d4
	rts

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
