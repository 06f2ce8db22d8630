Metapopulation input file (6.0) map=ÿ
Synthetic frog metapopulation, seed 4
Population Model Analysis of the Pop. 1 to Pop. 1 wetlands
Study area 40 km north of the coast, surveyed 1998, 2003
km
Notes: Pop. ALL, .KCH, .DCH, Migration and commas, all free text
1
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
BFF,70.814,30.950,300,CE,1.5,600,0,0,,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,
Migration
FALSE
0.700,100.00000,1.00000,1250.00000
 0,
Correlation
FALSE
0.990,1446.61096,1.00000
 1,
2 type(s) of stage matrix
stage matrix 1
1.000000
1.100000
0
0.000000 1.357100 
0.547800 0.754500 
stage matrix 2
0.900000
1.100000
0
0.000000 1.523500 
0.569900 0.310800 
1 type(s) of st.dev. matrix
sd matrix 1
0.063000 0.079300 
0.009400 0.030300 
Constraints Matrix
1.000000 1.000000 
0.000000 0.000000 
1.000000 1.000000 
0.545300 0.904800 
0.846700 0.520900 
0.578700 0.507500 
0.991100 0.982400 
0.827000 0.807800 
0.764200 0.529800 
12.000000 15.000000 
Stage 1
0.000000
FALSE
TRUE
0.500000
adults 2
1.000000
FALSE
TRUE
1.000000
0 (pop mgmnt)
 0.00000000000000E+0000
 0.00000000000000E+0000
10
Simulation results 12/16/2026 9:41:07
1 replications
 Mean  StDev Min Max
Pop. ALL
     292.6      23.41      234      351
     295.9      23.67      236      355
Pop. 1
     292.6      40.18      212      372
     295.9      21.41      253      338
Occupancy
1.00 0.10 0 1
1.00 0.10 0 1
Local Occupancy
0.520 0.360 0 1
Min.  Max.  Ter.
    1414      869     2144
Time to cross
0 0
Final stage abundances
215.2 21.52 0 430
80.7 8.07 0 161
LocExtDur
0 0 0 0
Harvest
0 0 0 0 
0 t
RiskOfLowHarvest
0
Average stage abundances
1 2
250.8 41.8 
98.6 197.3 
-End of file-
