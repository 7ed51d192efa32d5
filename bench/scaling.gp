# The plot of build/bench/scaling.png: the median search of the mix against the data size for
# the three engines (left), and the searches per second on 1, 2, 4, 8 threads over those on
# one (right). gnuplot -e "dir='build/bench'" bench/scaling.gp; reads dir/scaling.dat and
# dir/threads.dat as peers_bench writes them.
if (!exists("dir")) dir = "build/bench"
set terminal pngcairo size 1200,480 font ",10"
set output dir."/scaling.png"
set multiplot layout 1,2

set title "Median search of the mix against the data size"
set logscale xy
set xlabel "records"
set ylabel "ms (median of the classes' medians)"
set format x "10^{%L}"
set key top left
set grid
set offsets graph 0.05, graph 0.05, graph 0.1, graph 0.1
plot dir."/scaling.dat" using 1:2 with linespoints lw 2 pt 7 title "ours (SearchTessaraI)", \
     ""                 using 1:4 with linespoints lw 2 pt 5 title "SQLite FTS5", \
     ""                 using 1:5 with linespoints lw 2 pt 9 title "Groonga"

set title "Searches per second over one thread's"
unset logscale
set offsets 0, 0, 0, 0
set format x "%g"
set xlabel "threads"
set ylabel "x one thread"
set xrange [0:9]
set yrange [0:9]
set xtics (1, 2, 4, 8)
plot dir."/threads.dat" using 1:2 with linespoints lw 2 pt 7 title "ours", \
     ""                 using 1:4 with linespoints lw 2 pt 5 title "SQLite FTS5", \
     ""                 using 1:5 with linespoints lw 2 pt 9 title "Groonga", \
     x with lines dt 2 lc "gray" title "linear", \
     0.8*x with lines dt 3 lc "gray" title "goal: 0.8 x linear"
unset multiplot
