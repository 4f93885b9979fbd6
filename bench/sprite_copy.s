| A sprite copy loop of the kind the disc's frames use: D7 + 1 rows of 32
| pixel bytes copied to the screen with colour 0 left out (transparent), the
| screen row 384 bytes on from the last.
| In: A0 pixels, A1 destination, D7 rows - 1.
	.text
copy_sprite:
	move.l	%d2,-(%sp)
row:
	moveq	#31,%d0
pixel:
	move.b	(%a0)+,%d2
	beq.s	1f
	move.b	%d2,(%a1)
1:	addq.l	#1,%a1
	dbra	%d0,pixel
	lea	384-32(%a1),%a1
	dbra	%d7,row
	move.l	(%sp)+,%d2
	rts
