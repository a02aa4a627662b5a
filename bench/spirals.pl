# The samples of the 60-second recording of bench/export_compare.sh and bench/video_compare.sh,
# one "x y flag" line each, for tools/penwrite: 24 spirals of 2 s each, every one followed by half
# a second of pen-up travel to the next, on a 6 x 4 grid: 24 x (120 + 30) = 3,600 samples.
use strict; use POSIX;
my @s;
for my $k (0 .. 23) {
    my ($cx, $cy) = (60 + ($k % 6) * 104, 60 + int($k / 6) * 108);
    for my $i (0 .. 119) {
        my $t = $i / 120;
        my $a = $t * 2 * 3.14159265 * 2.5 + $k;
        my $r = 6 + 38 * $t;
        push @s, [floor($cx + $r * cos($a) + 0.5), floor($cy + $r * sin($a) + 0.5), 1];
    }
    my ($x0, $y0) = @{$s[-1]};
    my ($nx, $ny) = (60 + (($k + 1) % 6) * 104, 60 + int(($k + 1) / 6) * 108);
    for my $i (1 .. 30) {
        push @s, [floor($x0 + ($nx - $x0) * $i / 30 + 0.5),
                  floor($y0 + ($ny - $y0) * $i / 30 + 0.5), 0];
    }
}
print "@$_\n" for @s;
