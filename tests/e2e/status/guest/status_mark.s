| A small picture of the playfield's data for the end-to-end run: a solid
| block of 8 by 8 pixels of the colour in the moveq's byte (offset 1) with
| its top-left corner at the pixel x and y of its arguments, into the
| destination through the row offsets. It keeps the registers it uses but
| D0, D1 and A0.
	.text
draw:
	moveq	#0,%d0
	movem.l	%d2/%a2,-(%sp)
	movea.l	24(%sp),%a0
	move.l	16(%sp),%d1
	lsl.l	#2,%d1
	adda.l	%d1,%a0
	moveq	#7,%d2
row:
	move.l	(%a0)+,%d1
	add.l	20(%sp),%d1
	add.l	12(%sp),%d1
	movea.l	%d1,%a2
	move.b	%d0,(%a2)+
	move.b	%d0,(%a2)+
	move.b	%d0,(%a2)+
	move.b	%d0,(%a2)+
	move.b	%d0,(%a2)+
	move.b	%d0,(%a2)+
	move.b	%d0,(%a2)+
	move.b	%d0,(%a2)+
	dbra	%d2,row
	movem.l	(%sp)+,%d2/%a2
	rts
