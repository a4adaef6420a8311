‚Block 0,0,40,40|0,0,20,20|30,0,20,20
13opengmbuf
$M1D|G01X1Y1
-1opengmbuf
Finish
