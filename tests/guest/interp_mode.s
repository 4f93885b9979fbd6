| Run with every address interpreted, placed in the translated range: D0 = 7,
| a JSR to 0x0e2400 (another translated address, whose guest bytes are
| interpreted too), a BSR within, then RTS.
	.text
	moveq	#7,%d0
	jsr	0xe2400
	bsr.s	sub
	rts
sub:
	moveq	#9,%d4
	rts
