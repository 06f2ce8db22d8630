Metapopulation input file (6.0) map=ÿ
Synthetic frog metapopulation, seed 5
Population Model Analysis of the Pop. 1 to Pop. 3 wetlands
Study area 40 km north of the coast, surveyed 1998, 2003
km
Notes: Pop. ALL, .KCH, .DCH, Migration and commas, all free text
10
2
TRUE
1
1,0,0
Local
0.000000
AllVitalRates
FALSE
0
1
TRUE
Total
1,1
0
1.000000
FALSE
Pop
0
Exponential
0.5,1.2
count in km
1
0
0
TRUE
FALSE
0
0.0
1
2
stage 1
stage 2
0.3,0.7
0
1
FALSE
0
Étang Noir,186.871,222.536,1200,CE,1.5,2400,0,0,pop1.KCH,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,
Müritz,8.702,139.687,20,CE,1.5,40,0,0,pop2.KCH,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,
North Marsh,194.692,270.270,0,CE,1.5,0,0,0,pop3.KCH,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,
Migration
FALSE
0,0.0037,0.0087
0.0038,0,0.0010
0.0025,0.0073,0
Correlation
FALSE
1.0,0.5,1
Constraints Matrix
0.000000 1.000000
1.000000 0.000000
Stage Matrix
0.0 1.2
0.4 0.8
-End of file-
