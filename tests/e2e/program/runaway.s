| A main module that runs away at once and for ever: after its empty
| initialised data and relocation tables (offsets 0 and 8), its start (offset
| 16) jumps to itself through A0, never branching back relative to the pc.
	.text
idata:	.long	0,0
irefs:	.long	0,0

start:	lea	1f(%pc),%a0
1:	jmp	(%a0)
