Metapopulation input file (6.0) map=ÿ
Synthetic frog metapopulation, seed 3
Population Model Analysis of the Pop. 1 to Pop. 2 wetlands
Study area 40 km north of the coast, surveyed 1998, 2003
km
Notes: Pop. ALL, .KCH, .DCH, Migration and commas, all free text
2
3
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
Frog A,71.389,163.269,75,CE,1.5,150,0,0,pop1.KCH,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,
Pop 2,274.783,142.216,1200,CE,1.5,2400,0,0,pop2.KCH,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,
Migration
FALSE
0.700,100.00000,1.00000,1250.00000
 0, 0.0007,
 0.0001, 0,
Correlation
FALSE
0.990,1446.61096,1.00000
 1,
2 type(s) of stage matrix
stage matrix 1
1.000000
1.100000
0
0.000000 1.423700 
0.626000 0.599800 
stage matrix 2
1.000000
1.000000
0
0.000000 0.032600 
0.399800 0.364400 
1 type(s) of st.dev. matrix
sd matrix 1
0.055800 0.066100 
0.014500 0.044000 
Constraints Matrix
1.000000 1.000000 
0.000000 0.000000 
1.000000 1.000000 
0.581100 0.953000 
0.529400 0.909400 
0.921200 0.509300 
0.537300 0.843500 
0.668500 0.702300 
0.530400 0.957500 
32.000000 14.000000 
5.000000 27.000000 
Stage 1
0.500000
TRUE
TRUE
0.000000
adults 2
1.000000
FALSE
TRUE
0.500000
0 (pop mgmnt)
 0.00000000000000E+0000
 0.00000000000000E+0000
10
Simulation results 12/16/2026 9:41:07
2 replications
 Mean  StDev Min Max
Pop. ALL
     366.4      29.31      293      439
     476.1      38.09      380      571
     371.6      29.73      297      445
Pop. 1
     125.3      31.18       62      187
     131.5      15.45      100      162
     136.5      21.80       92      180
Pop. 2
     243.7      38.67      166      321
     343.1      63.59      215      470
     234.6      39.37      155      313
Occupancy
2.00 0.20 1 2
2.00 0.20 1 2
2.00 0.20 1 2
Local Occupancy
0.301 0.031 0 1
0.866 0.473 0 1
Min.  Max.  Ter.
    3175     3235     1098
    3497     4726     3642
Time to cross
0 0
Final stage abundances
99.3 9.93 0 198
37.2 3.72 0 74
201.1 20.11 0 402
33.5 3.35 0 67
LocExtDur
0 0 0 0
0 0 0 0
Harvest
0 0 0 0 
0 t
RiskOfLowHarvest
0
0
Average stage abundances
2 3
107.4 17.9 
43.8 87.7 
34.1 102.4 
81.2 162.5 
85.8 257.3 
162.4 72.2 
-End of file-
