; Pattern file as other tools write it: CR LF line ends, comments, descriptions.
*LINES,Plain lines
0, 0,0, 0,1

*Dashes,Mixed-case name
; a comment inside a definition does not end it
0, 0,0, 0,2, 1,-1
90, 0,0, 0,2, 1,-1
*NOCOMMA
45, 0,0, 0,5
*NEXT,ends the one before
0, 0,0, 0,3
*NEXT,a second definition of the same name is never read
0, 0,0, 0,99
