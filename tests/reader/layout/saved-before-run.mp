Metapopulation input file (6.0) map=ÿ
Synthetic frog metapopulation, seed 5
Population Model Analysis of the Pop. 1 to Pop. 3 wetlands
Study area 40 km north of the coast, surveyed 1998, 2003
km
Notes: Pop. ALL, .KCH, .DCH, Migration and commas, all free text
10
2
TRUE
2 FALSE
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
2 type(s) of stage matrix
stage matrix 1
1.000000
1.000000
0
0.000000 0.777000 
0.648200 0.610400 
stage matrix 2
1.000000
1.000000
0
0.000000 1.998600 
0.795400 0.584600 
1 type(s) of st.dev. matrix
sd matrix 1
0.007100 0.084600 
0.074500 0.003000 
Constraints Matrix
1.000000 1.000000 
0.000000 0.000000 
1.000000 1.000000 
0.563100 0.842100 
0.999000 0.996500 
0.631200 0.725500 
0.917200 0.542500 
0.897100 0.944200 
0.718400 0.569800 
16.000000 22.000000 
14.000000 31.000000 
48.000000 35.000000 
Stage 1
0.500000
FALSE
FALSE
0.500000
adults 2
1.000000
FALSE
TRUE
0.500000
0 (pop mgmnt)
0.0
0.0
1
-End of file-
