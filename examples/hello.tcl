# orvtcl script of the demo: the delta cycles of time 0, then four steps of
# 5 ns through the ring oscillator of hello.vhd, printing the time and the
# values of its signals after each.
dcd /hello
puts "[dpwd] holds [lsort [ls]]"
proc show {} {
    puts "[get_time]: s0 = [value s0], s1 = [value s1], s2 = [value s2], u1/a = [value u1/a]"
}
simfor 0
show
for {set i 0} {$i < 4} {incr i} {
    simfor 5ns
    show
}
