# tally.awk: the per-category count of files and bytes that listgen makes, in awk.
#
#   LC_ALL=C awk -f tally.awk CATS.LST FMS.LST
#
# CATS.LST is read as simple records, one "dirnumber,CODE,Description" per line (no
# quotes, no commas inside a field), which is what the benchmark board has. FMS.LST is
# read the way listgen reads it: lines end at CR LF, the data ends at the first
# end-of-file mark (0x1A), a line whose last character is "." counts nowhere, and any
# other line counts one file, with the number in columns 13 to 21 as its size, for
# every category whose code equals the last three characters of the line (the whole
# line when it is shorter). Two categories with the same code both count the line.
#
# Output, one line per category with at least one file, in list order, then the total
# of the file counts over all categories:
#   dirnumber<TAB>files<TAB>bytes<TAB>description
#   total<TAB>files
BEGIN { RS = "\r\n"; FS = "," }

FNR == NR {                               # the category list
    sub(/^ +/, "", $1); sub(/^ +/, "", $2); sub(/^ +/, "", $3)
    slots++
    dir[slots] = $1; code[slots] = $2; desc[slots] = $3
    known[$2] = 1
    next
}

{                                         # the listing
    if ((eof = index($0, "\032")) > 0) {  # the end-of-file mark: nothing after it counts
        if (eof == 1) exit
        $0 = substr($0, 1, eof - 1)
    }
    n = length($0)
    if (substr($0, n, 1) != ".") {
        c = n < 3 ? $0 : substr($0, n - 2)
        if (c in known) {
            files[c]++
            bytes[c] += substr($0, 13, 9)
        }
    }
    if (eof) exit
}

END {
    for (i = 1; i <= slots; i++) {
        c = code[i]
        if (files[c] > 0) {
            printf "%s\t%.0f\t%.0f\t%s\n", dir[i], files[c], bytes[c], desc[i]
            total += files[c]
        }
    }
    printf "total\t%.0f\n", total
}
