; Standard hatch patterns of the engine.
; A definition is a header line "*NAME,description" followed by one line per
; family of parallel lines:
;   angle, origin x, origin y, shift along the lines, spacing[, dash, gap, ...]
; Lengths are drawing units at hatch scale 1; positive dashes are drawn,
; negative ones are gaps and 0 is a dot. A blank line ends a definition.
*ANSI31,Iron, brick, stone masonry
45, 0,0, 0,3.175

*ANSI32,Steel
45, 0,0, 0,9.525
45, 4.490128,0, 0,9.525

*ANSI33,Bronze, brass, copper
45, 0,0, 0,6.35
45, 4.490128,0, 0,6.35, 3.175,-1.5875

*ANSI34,Plastic, rubber
45, 0,0, 0,19.05
45, 4.490128,0, 0,19.05
45, 8.980256,0, 0,19.05
45, 13.470384,0, 0,19.05

*ANSI35,Fire brick, refractory material
45, 0,0, 0,6.35
45, 4.490128,0, 0,6.35, 7.9375,-1.5875,0,-1.5875

*ANSI36,Marble, slate, glass
45, 0,0, 5.55625,3.175, 7.9375,-1.5875,0,-1.5875

*ANSI37,Lead, zinc, magnesium, insulation
45, 0,0, 0,3.175
135, 0,0, 0,3.175

*ANSI38,Aluminium
45, 0,0, 0,3.175
135, 0,0, 6.35,3.175, 7.9375,-4.7625

*LINE,Parallel horizontal lines
0, 0,0, 0,3.175

*VLINE,Parallel vertical lines
90, 0,0, 0,3.175

*NET,Horizontal and vertical grid
0, 0,0, 0,3.175
90, 0,0, 0,3.175

*NET3,Network pattern at 0, 60 and 120 degrees
0, 0,0, 0,3.175
60, 0,0, 0,3.175
120, 0,0, 0,3.175

*DASH,Dashed lines
0, 0,0, 3.175,3.175, 3.175,-3.175

*DOTS,Rows of dots
0, 0,0, 0.79375,1.5875, 0,-1.5875

*CROSS,Small crosses
0, 0,0, 6.35,6.35, 3.175,-9.525
90, 1.5875,-1.5875, -6.35,6.35, 3.175,-9.525

*SQUARE,Small aligned squares
0, 0,0, 0,3.175, 3.175,-3.175
90, 0,0, 0,3.175, 3.175,-3.175

*BRICK,Brick or masonry
0, 0,0, 0,6.35
90, 0,0, 6.35,6.35, 6.35,-6.35
90, 3.175,0, 6.35,6.35, -6.35,6.35

*ZIGZAG,Staircase effect
0, 0,0, 3.175,3.175, 3.175,-3.175
90, 3.175,0, 3.175,3.175, 3.175,-3.175
