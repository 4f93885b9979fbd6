| A delay loop: D0 + 1 passes of a DBRA to itself, then D1 = 1. Offsets: 0
| start, 2 the spin.
	.text
start:
	moveq	#0,%d1
spin:
	dbra	%d0,spin
	moveq	#1,%d1
	rts
