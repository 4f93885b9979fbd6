| A tool picture for the end-to-end run: a block of 16 by 16 pixels of one
| colour (the immediate of the moveq at byte 5, set per picture) at the
| pixel x and y of its arguments, into the page through the row offsets.
| It keeps the registers it uses.
	.text
draw:
	movem.l	%d2-%d4/%a2,-(%sp)
	moveq	#0,%d2
	movea.l	32(%sp),%a0
	move.l	24(%sp),%d1
	lsl.l	#2,%d1
	adda.l	%d1,%a0
	moveq	#15,%d3
row:
	move.l	(%a0)+,%d1
	add.l	28(%sp),%d1
	add.l	20(%sp),%d1
	movea.l	%d1,%a2
	moveq	#15,%d4
column:
	move.b	%d2,(%a2)+
	dbra	%d4,column
	dbra	%d3,row
	movem.l	(%sp)+,%d2-%d4/%a2
	rts
