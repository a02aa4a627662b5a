#!/usr/bin/perl
# The exporter's worst case: every sample on a new random spot of the 640 x 480 screen, the pen
# down, so that each frame's change spans two spots anywhere on it. Prints the samples as
# tools/penwrite reads them, the same ones in every run.
#
# usage: perl bench/random_spots.pl [SAMPLES] [DOWN]   (default 800000 samples, pen down: 1)
use strict;
use warnings;

my $n = $ARGV[0] // 800000;
my $down = $ARGV[1] // 1;
# A generator of our own, so that every perl and every platform makes the same recording.
my $state = 12345;
sub draw { $state = ($state * 48271) % 2147483647; return $state >> 4; }
for (1 .. $n) {
    my $x = draw() % 640;
    my $y = draw() % 480;
    print "$x $y $down\n";
}
