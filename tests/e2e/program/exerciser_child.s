| The exerciser's child module "e2e_child": one console line, then F$Exit
| with status 7, which the parent's F$Wait must return.
	.text
idata:	.long	0,0		| no initialised data
irefs:	.long	0,0		| no relocations
start:	lea	line(%pc),%a0
	moveq	#1,%d0
	move.l	#100,%d1
	trap	#0
	.word	0x008C		| I$WritLn
	moveq	#7,%d1
	trap	#0
	.word	0x0006		| F$Exit
line:	.ascii	"PASS child process running\r"
	.even
