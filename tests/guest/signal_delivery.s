| Installs an intercept handler, sends itself signal 300 and comes back from
| the handler through F$RTE. The handler leaves the signal number at 0x3000.
	.text
start:	lea	handler(%pc),%a0
	trap	#0
	.word	0x0009		| F$Icpt
	moveq	#0,%d0		| F$Send to the current process
	move.l	#300,%d1
	trap	#0
	.word	0x0008		| F$Send: the signal is delivered at once
	moveq	#9,%d6		| back here after F$RTE
	rts
handler:
	move.l	%d1,0x3000
	trap	#0
	.word	0x001e		| F$RTE
