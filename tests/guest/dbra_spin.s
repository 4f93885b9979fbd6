| Loops that branch to themselves. Offsets: 0 a delay loop of D0 + 1 passes
| of a DBRA to itself (at 2), then D1 = 1; 10 a wait on BRA.S to itself.
	.text
start:
	moveq	#0,%d1
spin:
	dbra	%d0,spin
	moveq	#1,%d1
	rts
wait:
	bra.s	wait
