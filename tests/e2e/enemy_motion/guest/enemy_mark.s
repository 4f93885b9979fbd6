| An enemy frame's drawing code for the end-to-end run: a block of 8 by 16
| pixels of colour 40 + D7 (the slot) from 32 pixels right of and 40 below
| the pixel x and y of its arguments, into the page through the row
| offsets. It keeps the registers it uses.
	.text
draw:
	movem.l	%d2-%d3/%a2,-(%sp)
	move.l	%d7,%d2
	addi.l	#40,%d2
	movea.l	28(%sp),%a0
	move.l	20(%sp),%d1
	addi.l	#40,%d1
	lsl.l	#2,%d1
	adda.l	%d1,%a0
	moveq	#15,%d3
row:
	move.l	(%a0)+,%d1
	add.l	24(%sp),%d1
	add.l	16(%sp),%d1
	addi.l	#32,%d1
	movea.l	%d1,%a2
	move.b	%d2,(%a2)+
	move.b	%d2,(%a2)+
	move.b	%d2,(%a2)+
	move.b	%d2,(%a2)+
	move.b	%d2,(%a2)+
	move.b	%d2,(%a2)+
	move.b	%d2,(%a2)+
	move.b	%d2,(%a2)+
	dbra	%d3,row
	movem.l	(%sp)+,%d2-%d3/%a2
	rts
