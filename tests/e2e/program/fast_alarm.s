| A main module that sets a cyclic alarm of the shortest time (F$Alarm with a
| time of 0, which the kernel makes one count) and then counts for ever. The
| alarm fires once at every yield and so falls further and further behind the
| clock. After its empty initialised data and relocation tables (offsets 0
| and 8), its start (offset 16) takes the A5 the kernel expects of the main
| module (data + 8) and a frame pointer in its stack, installs the signal
| handler, which counts the signals in D5, and sets the alarm.
	.text
idata:	.long	0,0
irefs:	.long	0,0

start:	lea	-0x7ff8(%a6),%a5	| A6 = data + 0x8000 at the start
	movea.l	%a7,%a6
	lea	handler(%pc),%a0
	trap	#0
	.word	0x0009			| F$Icpt
	moveq	#2,%d1			| cyclic
	move.l	#505,%d2
	moveq	#0,%d3			| time 0: one count
	trap	#0
	.word	0x0056			| F$Alarm
loop:	.rept	30
	addq.l	#1,%d4
	.endr
	bra.s	loop

handler:
	addq.l	#1,%d5
	trap	#0
	.word	0x001e			| F$RTE
