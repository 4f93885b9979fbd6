| Drawing code that breaks the drawing contract of projectile images:
| offset 0 returns with D5 changed, offset 4 with D7 changed.
	.text
clobber_d5:
	moveq	#0,%d5
	rts
clobber_d7:
	addq.l	#1,%d7
	rts
