| An enemy image's drawing code in the form the playfield data gives it: a
| box 16 pixels wide and 12 rows high in the colour byte at offset 2, from
| pixel x (a multiple of 4) and row y of the page. Arguments, first nearest
| the return address: x, y, the page, row_offsets (rows 416 bytes apart).
| Changes D0, D1 and A0 only.
	.text
box:
	bra.s	draw
colour:
	.byte	0
	.even
draw:
	moveq	#0,%d1
	move.b	colour(%pc),%d1
	move.l	%d1,%d0
	lsl.l	#8,%d0
	or.l	%d0,%d1
	move.l	%d1,%d0
	swap	%d0
	or.l	%d0,%d1
	move.l	16(%sp),%a0
	move.l	8(%sp),%d0
	lsl.l	#2,%d0
	move.l	0(%a0,%d0.l),%d0
	add.l	12(%sp),%d0
	add.l	4(%sp),%d0
	movea.l	%d0,%a0
	moveq	#11,%d0
rows:
	move.l	%d1,(%a0)
	move.l	%d1,4(%a0)
	move.l	%d1,8(%a0)
	move.l	%d1,12(%a0)
	lea	416(%a0),%a0
	dbra	%d0,rows
	rts
