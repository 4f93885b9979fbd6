| A sprite-drawing routine of the kind the disc supplies: D7 + 1 rows of 64
| pixel bytes, each row copied with MOVE.L (A0)+,(A1)+ under DBRA, then its 8
| mask bytes tested bit by bit: a set bit 0 shifts the byte into the row's
| first long with OR, and every byte is shifted through D3 and D4. The next
| destination row is 128 bytes on.
| In: A0 pixels, A1 destination, A2 mask bytes, D7 rows - 1.
	.text
draw:
	movem.l	%d2-%d4,-(%sp)
row:
	moveq	#15,%d0
copy:
	move.l	(%a0)+,(%a1)+
	dbra	%d0,copy
	moveq	#7,%d1
mask:
	move.b	(%a2)+,%d2
	btst	#0,%d2
	beq.s	1f
	lsl.b	#1,%d2
	or.b	%d2,-64(%a1)
1:	lsr.w	#1,%d3
	roxl.b	#1,%d4
	dbra	%d1,mask
	lea	64(%a1),%a1
	dbra	%d7,row
	movem.l	(%sp)+,%d2-%d4
	rts
