| One segment of the rope, as the module's rope_draw_routine draws it: 16
| pixels by 4 lines of colour 0x28 from pixel x, line y of the view. The
| arguments are those of an enemy's frame code: x, y, the drawing origin in
| the page, and the address of the row offsets (one long per line). Changes
| D0, D1, A0 and A1 only.
	.text
segment:
	move.l	8(%sp),%d0
	lsl.l	#2,%d0
	movea.l	16(%sp),%a0
	adda.l	%d0,%a0
	moveq	#3,%d1
line:
	movea.l	(%a0)+,%a1
	adda.l	12(%sp),%a1
	adda.l	4(%sp),%a1
	moveq	#15,%d0
pixel:
	move.b	#0x28,(%a1)+
	dbra	%d0,pixel
	dbra	%d1,line
	rts
