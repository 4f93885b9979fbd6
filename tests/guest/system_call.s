| An unknown system call through TRAP #0, then a mark that execution went on
| after the code word.
| Offsets: 0 the TRAP, 2 its code word, 4 where it continues.
	.text
	trap	#0
	.word	0x00fe
	scs	%d5
	moveq	#7,%d6
	rts
