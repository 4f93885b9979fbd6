| A kill burst image's drawing code for the combat end-to-end run: a block
| of 16 by 8 pixels of colour 60 + D7 (the slot) from 24 pixels right of and
| 24 below the pixel x and y of its arguments, into the page through the row
| offsets. It keeps the registers it uses.
	.text
draw:
	movem.l	%d2-%d3/%a2,-(%sp)
	move.l	%d7,%d2
	addi.l	#60,%d2
	movea.l	28(%sp),%a0
	move.l	20(%sp),%d1
	addi.l	#24,%d1
	lsl.l	#2,%d1
	adda.l	%d1,%a0
	moveq	#7,%d3
row:
	move.l	(%a0)+,%d1
	add.l	24(%sp),%d1
	add.l	16(%sp),%d1
	addi.l	#24,%d1
	movea.l	%d1,%a2
	moveq	#15,%d0
column:
	move.b	%d2,(%a2)+
	dbra	%d0,column
	dbra	%d3,row
	movem.l	(%sp)+,%d2-%d3/%a2
	rts
