| The end-to-end exerciser, placed on the test disc as "cdi_vorn". It uses
| the player the way an OS-9 program does and reports each step on the
| console as a "PASS ..." or "FAIL ..." line, then ends with F$Exit: status
| 0 when every step passed, 1 otherwise.
|
| Run it with --interp (its code lies in the translated range) and with the
| input script 10:R:5,10:D:3, which moves the pointer right for 5 fields and
| down for 3. Steps and what the test derives from them:
|   - NVR: create, write, read back, delete, reopen (must fail with E$PNNF)
|   - F$Fork of the disc module "e2e_child" and F$Wait (exit status 7)
|   - display: a plane A FCT loads 128 CLUT colours (entry i: red 16 + i,
|     green 235 - i, blue 16 + (5i & 127)), CLUT7 coding, an opaque plane,
|     ICF 63, the picture's display start and a signal instruction; an LCT
|     lowers plane A's ICF to 32 from line 120; the line signal (500) is
|     armed again after every field and counts the fields
|   - a cyclic alarm (signal 600) every 5 ticks: 19 alarms by field 60
|   - real-time play of the 45 video sectors of "e2e.rtf" (one record,
|     channel 0) into one PCL whose buffer is the picture (PCB signal 800,
|     PCL signal 801)
|   - a sound map of 10 mono groups whose samples all decode to 4096
|     (signal 700 when it has played)
|   - the pointer signal (900) and the pointer's position after the script
|   - at field 60, the final reports and F$Exit.
	.equ	F_Fork,0x03
	.equ	F_Wait,0x04
	.equ	F_Exit,0x06
	.equ	F_Icpt,0x09
	.equ	F_Sleep,0x0A
	.equ	F_RTE,0x1E
	.equ	F_SRqMem,0x28
	.equ	F_Alarm,0x56
	.equ	I_Create,0x83
	.equ	I_Open,0x84
	.equ	I_Delete,0x87
	.equ	I_Seek,0x88
	.equ	I_Read,0x89
	.equ	I_Write,0x8A
	.equ	I_WritLn,0x8C
	.equ	I_GetStt,0x8D
	.equ	I_SetStt,0x8E
	.equ	I_Close,0x8F

	.equ	SS_Play,0x2D
	.equ	SS_SM,0x3B
	.equ	SS_DC,0x56
	.equ	SS_PT,0x59

	.equ	FCT_LEN,135
	.equ	PICTURE_BYTES,92160	| 384 x 240 bytes of CLUT7
	.equ	PICTURE_SECTORS,45
	.equ	SM_GROUPS,10
	.equ	EXIT_FIELD,60
	.equ	POINTER_FIELD,40

| The data area (A6 points at its start; M$Mem 0x1000).
	.equ	V_VID,0			| path numbers (words)
	.equ	V_PTR,2
	.equ	V_AP,4
	.equ	V_RTF,6
	.equ	V_FIELDS,8		| signal counts (longs), kept by the handler
	.equ	V_ALARMS,12
	.equ	V_PLAYEND,16
	.equ	V_PCLFULL,20
	.equ	V_SOUND,24
	.equ	V_PTRSIG,28
	.equ	V_FCT,32		| table ids
	.equ	V_LCT,36
	.equ	V_PIC,40		| picture buffer
	.equ	V_DONE,48		| byte: bit 0 play, 1 sound, 2 pointer reported
	.equ	V_FAILED,49		| byte: a step failed
	.equ	V_PCB,64		| play control block (26 bytes)
	.equ	V_CIL,96		| video channel index list (32 longs)
	.equ	V_PCL,224		| play control list (28 bytes)
	.equ	V_STATUS,256		| sound map status block
	.equ	V_NVRBUF,260
	.equ	V_PLAYST,272		| sound play status (3 words)
	.equ	V_FCTBUF,512		| FCT entries, FCT_LEN longs

	.macro	os9 code
	trap	#0
	.word	\code
	.endm

	.macro	say text		| a PASS or FAIL line on the console
	lea	\text(%pc),%a0
	bsr	say_line
	.endm

	.text
| Initialised data and relocation tables: both empty.
idata:	.long	0,0
irefs:	.long	0,0

start:	suba.l	#0x8000,%a6		| OS-9 gives A6 = data + 0x8000
	lea	handler(%pc),%a0
	os9	F_Icpt

| ---- NVR file: write, read back, delete -------------------------------------
	lea	n_nvr(%pc),%a0
	moveq	#3,%d0
	os9	I_Create
	bcs	nvr_bad
	move.w	%d0,%d7
	lea	nvr_word(%pc),%a0
	moveq	#4,%d1
	os9	I_Write
	bcs	nvr_bad
	move.w	%d7,%d0
	os9	I_Close
	lea	n_nvr(%pc),%a0
	moveq	#1,%d0
	os9	I_Open
	bcs	nvr_bad
	move.w	%d0,%d7
	lea	V_NVRBUF(%a6),%a0
	moveq	#8,%d1			| asks for more than the file holds
	os9	I_Read
	bcs	nvr_bad
	cmp.l	#4,%d1
	bne	nvr_bad
	move.l	V_NVRBUF(%a6),%d2
	cmp.l	nvr_word(%pc),%d2
	bne	nvr_bad
	move.w	%d7,%d0
	os9	I_Close
	lea	n_nvr(%pc),%a0
	os9	I_Delete
	bcs	nvr_bad
	lea	n_nvr(%pc),%a0
	moveq	#1,%d0
	os9	I_Open			| gone: E$PNNF
	bcc	nvr_bad
	cmp.w	#216,%d1
	bne	nvr_bad
	say	m_nvr_ok
	bra	fork
nvr_bad: say	m_nvr_bad

| ---- F$Fork of the child module and F$Wait ---------------------------------
fork:	lea	n_child(%pc),%a0
	suba.l	%a1,%a1
	moveq	#0,%d1
	moveq	#0,%d2
	moveq	#3,%d3
	os9	F_Fork
	bcs	fork_bad
	move.l	%d0,%d7
	os9	F_Wait
	bcs	fork_bad
	cmp.l	#2,%d7			| the first child is pid 2
	bne	fork_bad
	cmp.l	%d7,%d0
	bne	fork_bad
	cmp.w	#7,%d1
	bne	fork_bad
	say	m_fork_ok
	bra	display
fork_bad: say	m_fork_bad

| ---- display tables on /vid and the line signal -----------------------------
display: lea	n_vid(%pc),%a0
	moveq	#3,%d0
	os9	I_Open
	bcs	disp_bad
	move.w	%d0,V_VID(%a6)
	move.l	#PICTURE_BYTES,%d0
	os9	F_SRqMem		| zeroed: black until the picture arrives
	bcs	disp_bad
	move.l	%a2,V_PIC(%a6)
	moveq	#0,%d2			| DC_CrFCT, plane A
	moveq	#0,%d3
	move.l	#FCT_LEN,%d4
	moveq	#0,%d5
	bsr	dc
	bcs	disp_bad
	move.l	%d0,V_FCT(%a6)
	moveq	#6,%d2			| DC_CrLCT, plane A, 240 lines, full resolution
	moveq	#0,%d3
	move.l	#240,%d4
	moveq	#1,%d5
	bsr	dc
	bcs	disp_bad
	move.l	%d0,V_LCT(%a6)

	lea	V_FCTBUF(%a6),%a0	| the FCT's entries
	move.l	#0xC3000000,(%a0)+	| CLUT bank 0
	moveq	#0,%d4			| colour index i
clut:	cmp.w	#64,%d4
	bne.s	1f
	move.l	#0xC3000001,(%a0)+	| CLUT bank 1 for colours 64-127
1:	moveq	#0,%d0
	move.b	%d4,%d0
	andi.b	#63,%d0
	addi.b	#0x80,%d0		| CLUT colour opcode
	lsl.w	#8,%d0
	move.b	%d4,%d1
	addi.b	#16,%d1			| red
	move.b	%d1,%d0
	lsl.l	#8,%d0
	move.b	#235,%d1
	sub.b	%d4,%d1			| green
	move.b	%d1,%d0
	lsl.l	#8,%d0
	move.w	%d4,%d1
	mulu	#5,%d1
	andi.b	#127,%d1
	addi.b	#16,%d1			| blue
	move.b	%d1,%d0
	move.l	%d0,(%a0)+
	addq.w	#1,%d4
	cmp.w	#128,%d4
	blt.s	clut
	move.l	#0xC0000003,(%a0)+	| ICM: plane A CLUT7
	move.l	#0xC1000008,(%a0)+	| TCR: plane A never transparent
	move.l	#0xDB00003F,(%a0)+	| plane A ICF 63
	move.l	V_PIC(%a6),%d0
	ori.l	#0x40000000,%d0		| display start: the picture
	move.l	%d0,(%a0)+
	move.l	#0x60000000,(%a0)+	| signal instruction: raises the line signal
	moveq	#2,%d2			| load the entries into the FCT
	move.l	V_FCT(%a6),%d3
	moveq	#0,%d4
	move.l	#FCT_LEN,%d5
	lea	V_FCTBUF(%a6),%a0
	bsr	dc
	bcs	disp_bad
	moveq	#10,%d2			| LCT line 120, column 0: plane A ICF 32
	move.l	V_LCT(%a6),%d3
	moveq	#120,%d4
	moveq	#0,%d5
	move.l	#0xDB000020,%d6
	bsr	dc
	bcs	disp_bad
	moveq	#12,%d2			| DC_FLnk: the FCT's line walk starts at the LCT
	move.l	V_FCT(%a6),%d3
	move.l	V_LCT(%a6),%d4
	moveq	#0,%d5
	bsr	dc
	bcs	disp_bad
	moveq	#14,%d2			| DC_Exec: the FCT drives plane A
	move.l	V_FCT(%a6),%d3
	moveq	#0,%d4
	bsr	dc
	bcs	disp_bad
	bsr	arm_line
	bcs	disp_bad
	move.w	V_VID(%a6),%d0		| read back the display start entry
	move.w	#SS_DC,%d1
	moveq	#3,%d2
	move.l	V_FCT(%a6),%d3
	move.l	#FCT_LEN-2,%d4
	os9	I_GetStt
	bcs	disp_bad
	move.l	V_PIC(%a6),%d1
	ori.l	#0x40000000,%d1
	cmp.l	%d1,%d0
	bne	disp_bad
	say	m_disp_ok
	bra	pointer
disp_bad: say	m_disp_bad

| ---- pointer signal --------------------------------------------------------
pointer: lea	n_ptr(%pc),%a0
	moveq	#1,%d0
	os9	I_Open
	bcs	ptr_bad
	move.w	%d0,V_PTR(%a6)
	move.w	#SS_PT,%d1
	moveq	#1,%d2			| signal 900 on every pointer change
	move.l	#900,%d3
	os9	I_SetStt
	bcc	alarm
ptr_bad: say	m_ptr_bad

| ---- cyclic alarm ----------------------------------------------------------
alarm:	moveq	#2,%d1			| cyclic
	moveq	#0,%d0
	move.l	#600,%d2
	moveq	#5,%d3			| every 5 ticks (200,000 counts)
	os9	F_Alarm
	bcc	play
	say	m_alarm_bad

| ---- real-time play of one record into the picture buffer -------------------
play:	lea	n_rtf(%pc),%a0
	moveq	#1,%d0
	os9	I_Open
	bcs	play_bad
	move.w	%d0,V_RTF(%a6)
	moveq	#0,%d1
	os9	I_Seek
	lea	V_PCB(%a6),%a0
	move.w	#800,2(%a0)		| sig
	move.l	#1,4(%a0)		| rec: one record
	move.l	#1,8(%a0)		| chan: channel 0
	lea	V_CIL(%a6),%a1
	move.l	%a1,14(%a0)		| video CIL; no audio or data CIL
	lea	V_PCL(%a6),%a2
	move.l	%a2,(%a1)		| channel 0 -> the PCL
	move.w	#801,4(%a2)		| sig
	move.l	V_PIC(%a6),10(%a2)	| buf
	move.l	#PICTURE_SECTORS,14(%a2) | sz
	move.w	V_RTF(%a6),%d0
	move.w	#SS_Play,%d1
	os9	I_SetStt
	bcc	sound
play_bad: say	m_play_bad

| ---- sound map: 10 groups, filter 0, range 0, every nibble 1 ------------------
sound:	lea	n_ap(%pc),%a0
	moveq	#3,%d0
	os9	I_Open
	bcs	snd_bad
	move.w	%d0,V_AP(%a6)
	move.w	#SS_SM,%d1
	moveq	#0,%d2			| SM_Creat: coding 0 (mono, 4 bits, 37,800 Hz)
	moveq	#0,%d3
	moveq	#SM_GROUPS,%d4
	os9	I_SetStt
	bcs	snd_bad
	move.l	%d0,%d7			| map id; A0 = its buffer
	moveq	#SM_GROUPS-1,%d5
1:	moveq	#15,%d6
2:	clr.b	(%a0)+			| sound parameters
	dbra	%d6,2b
	moveq	#111,%d6
3:	move.b	#0x11,(%a0)+		| samples
	dbra	%d6,3b
	dbra	%d5,1b
	lea	V_STATUS(%a6),%a0
	move.w	#700,2(%a0)
	move.w	V_AP(%a6),%d0
	move.w	#SS_SM,%d1
	moveq	#1,%d2			| SM_Out
	move.l	%d7,%d3
	os9	I_SetStt
	bcc	wait
snd_bad: say	m_snd_bad

| ---- the main loop: sleep until a signal, then look at what it changed -------
wait:	moveq	#0,%d0
	os9	F_Sleep
	btst	#0,V_DONE(%a6)
	bne.s	2f
	tst.l	V_PLAYEND(%a6)
	beq.s	2f
	bset	#0,V_DONE(%a6)
	bsr	check_play
2:	btst	#1,V_DONE(%a6)
	bne.s	3f
	tst.l	V_SOUND(%a6)
	beq.s	3f
	bset	#1,V_DONE(%a6)
	bsr	check_sound
3:	btst	#2,V_DONE(%a6)
	bne.s	4f
	cmp.l	#POINTER_FIELD,V_FIELDS(%a6)
	blt.s	4f
	bset	#2,V_DONE(%a6)
	bsr	check_pointer
4:	cmp.l	#EXIT_FIELD,V_FIELDS(%a6)
	blt	wait

| ---- field 60: the last reports and the exit ---------------------------------
	cmp.l	#19,V_ALARMS(%a6)
	bne.s	1f
	say	m_alarm_ok
	bra.s	2f
1:	say	m_alarm_bad
2:	cmp.b	#7,V_DONE(%a6)
	beq.s	3f
	say	m_missing
3:	tst.b	V_FAILED(%a6)
	bne.s	4f
	say	m_done
	moveq	#0,%d1
	os9	F_Exit
4:	moveq	#1,%d1
	os9	F_Exit

| The play has ended: its PCB, PCL and signals.
check_play:
	move.w	V_PCB(%a6),%d0
	andi.w	#0x8100,%d0
	cmp.w	#0x0100,%d0		| done, no error
	bne.s	1f
	tst.l	V_PCB+4(%a6)		| the record count has run down
	bne.s	1f
	btst	#0,V_PCL(%a6)		| the PCL is full
	beq.s	1f
	cmp.l	#PICTURE_BYTES,V_PCL+24(%a6)
	bne.s	1f
	cmp.l	#1,V_PCLFULL(%a6)
	bne.s	1f
	say	m_play_ok
	rts
1:	say	m_play_bad
	rts

| The sound map has played: its status block, and nothing plays now.
check_sound:
	btst	#0,V_STATUS+1(%a6)
	beq.s	1f
	move.w	V_AP(%a6),%d0
	move.w	#SS_SM,%d1
	moveq	#1,%d2			| play status
	lea	V_PLAYST(%a6),%a0
	os9	I_GetStt
	bcc.s	1f
	cmp.w	#190,%d1		| no map playing
	bne.s	1f
	say	m_snd_ok
	rts
1:	say	m_snd_bad
	rts

| After the script: right 5 x 6, down 3 x 6 from (384, 240), no button, and
| a pointer signal for each of the 5 fields in which it moved.
check_pointer:
	move.w	V_PTR(%a6),%d0
	move.w	#SS_PT,%d1
	moveq	#0,%d2
	os9	I_GetStt
	bcs.s	1f
	cmp.w	#0x8000,%d0
	bne.s	1f
	cmp.l	#(414<<16)+258,%d1
	bne.s	1f
	cmp.l	#5,V_PTRSIG(%a6)
	bne.s	1f
	say	m_ptr_ok
	rts
1:	say	m_ptr_bad
	rts

| SS_DC function D2 (arguments in D3-D7, A0) on the video path.
dc:	move.w	V_VID(%a6),%d0
	move.w	#SS_DC,%d1
	os9	I_SetStt
	rts

| Arms the line signal 500 for the next field's signal instruction.
arm_line:
	moveq	#17,%d2
	move.l	#500,%d3
	moveq	#0,%d4
	bra	dc

| Writes the CR-terminated line at A0 to the console; a FAIL line marks the
| run failed.
say_line:
	cmpi.b	#'F',(%a0)
	bne.s	1f
	st	V_FAILED(%a6)
1:	moveq	#1,%d0
	move.l	#200,%d1
	os9	I_WritLn
	rts

| The signal handler: counts each signal and arms the line signal again for
| the next field (here, so that no signal between the main loop's test and its
| F$Sleep can make it miss a field). F$RTE restores every register.
handler:
	lea	signals(%pc),%a0
1:	move.w	(%a0)+,%d0		| signal number, 0 ends the table
	beq.s	3f
	move.w	(%a0)+,%d2		| its counter
	cmp.w	%d0,%d1
	bne.s	1b
	addq.l	#1,0(%a6,%d2.w)
	cmp.w	#500,%d1
	bne.s	3f
	bsr	arm_line
3:	os9	F_RTE

signals: .word	500,V_FIELDS, 600,V_ALARMS, 800,V_PLAYEND, 801,V_PCLFULL
	.word	700,V_SOUND, 900,V_PTRSIG, 0
nvr_word: .ascii "QVRX"
n_nvr:	.asciz	"/nvr/e2e_probe"
n_child: .asciz	"e2e_child"
n_vid:	.asciz	"/vid"
n_ptr:	.asciz	"/ptr"
n_rtf:	.asciz	"e2e.rtf"
n_ap:	.asciz	"/ap"
m_nvr_ok: .ascii "PASS nvr file written, read back and deleted\r"
m_nvr_bad: .ascii "FAIL nvr file\r"
m_fork_ok: .ascii "PASS fork and wait: child pid 2 exited with 7\r"
m_fork_bad: .ascii "FAIL fork and wait\r"
m_disp_ok: .ascii "PASS display tables built, line signal armed\r"
m_disp_bad: .ascii "FAIL display tables\r"
m_ptr_ok: .ascii "PASS pointer at 414,258 after 5 pointer signals\r"
m_ptr_bad: .ascii "FAIL pointer\r"
m_alarm_ok: .ascii "PASS 60 line signals and 19 cyclic alarms\r"
m_alarm_bad: .ascii "FAIL alarm or line signal count\r"
m_play_ok: .ascii "PASS real-time record of 45 sectors delivered\r"
m_play_bad: .ascii "FAIL real-time play\r"
m_snd_ok: .ascii "PASS sound map played\r"
m_snd_bad: .ascii "FAIL sound map\r"
m_missing: .ascii "FAIL a step never finished\r"
m_done:	.ascii	"PASS done\r"
	.even
