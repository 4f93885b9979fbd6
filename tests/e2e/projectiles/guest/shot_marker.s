| A projectile image's drawing code for the end-to-end run: a marker of 4 by
| 4 pixels of colour 48 at the pixel x and y of its arguments, into the page
| through the row offsets. It keeps the registers it uses but D0, A0 and A1.
	.text
draw:
	move.l	%d2,-(%sp)
	movea.l	20(%sp),%a0
	move.l	12(%sp),%d0
	lsl.l	#2,%d0
	adda.l	%d0,%a0
	moveq	#3,%d2
row:
	move.l	(%a0)+,%d0
	add.l	16(%sp),%d0
	add.l	8(%sp),%d0
	movea.l	%d0,%a1
	move.b	#48,(%a1)+
	move.b	#48,(%a1)+
	move.b	#48,(%a1)+
	move.b	#48,(%a1)+
	dbra	%d2,row
	move.l	(%sp)+,%d2
	rts
