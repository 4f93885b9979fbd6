| A projectile image's drawing code for the end-to-end run: a marker of 2 by
| 2 pixels of colour 40 + (D6 & 7), D6 the image number, at the pixel x and
| y of its arguments, into the page through the row offsets. It keeps the
| registers it uses but D0, D1, A0 and A1.
	.text
draw:
	move.l	%d6,%d1
	andi.l	#7,%d1
	addi.l	#40,%d1
	movea.l	16(%sp),%a0
	move.l	8(%sp),%d0
	lsl.l	#2,%d0
	adda.l	%d0,%a0
	move.l	(%a0)+,%d0
	add.l	12(%sp),%d0
	add.l	4(%sp),%d0
	movea.l	%d0,%a1
	move.b	%d1,(%a1)+
	move.b	%d1,(%a1)
	move.l	(%a0),%d0
	add.l	12(%sp),%d0
	add.l	4(%sp),%d0
	movea.l	%d0,%a1
	move.b	%d1,(%a1)+
	move.b	%d1,(%a1)
	rts
