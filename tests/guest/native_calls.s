| Interpreted code around native code. Each step appends a hex digit to D1.
| Offset 0: D1 = 1, then JSR to the translated routine at 0x0e2200, which
| appends 2, calls (A1) (here: `inner`, appending 3) and appends 4; then 5.
| Offset 4: appends 6 and returns with RTS to whatever the caller pushed.
| Offset 8: the same with the translated routine at 0x0e2100 as return address.
| Offset 12: JSR to the translated loop at 0x0e2500, then appends 7.
| Offset 16: JSR to the translated routine at 0x0e2600, which calls (A1): with
| A1 pointing back at offset 16 the calls never end.
	.text
entries:
	bra.w	outer
	bra.w	leaf
	bra.w	leaf_returning_to_native
	bra.w	call_loop
	bra.w	call_back

outer:
	moveq	#1,%d1
	lea	inner(%pc),%a1
	jsr	0xe2200
	lsl.l	#4,%d1
	addq.l	#5,%d1
	rts

inner:
	lsl.l	#4,%d1
	addq.l	#3,%d1
	rts

leaf:
	lsl.l	#4,%d1
	addq.l	#6,%d1
	rts

leaf_returning_to_native:
	pea	0xe2100
	bra.s	leaf

call_loop:
	jsr	0xe2500
	lsl.l	#4,%d1
	addq.l	#7,%d1
	rts

call_back:
	jsr	0xe2600
	rts
