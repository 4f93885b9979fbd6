| Ten passes of a DBRA loop that adds 1 to D1. Offsets: 0 start, 2 loop head.
	.text
start:
	moveq	#9,%d0
loop:
	addq.l	#1,%d1
	dbra	%d0,loop
	rts
