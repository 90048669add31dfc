# read_bulletin.awk: the figures of a listgen bulletin, in the format of tally.awk.
#
#   LC_ALL=C awk -f read_bulletin.awk BULLETIN.TXT
#
# The bulletin is code page 437 text with CR LF line ends: six header lines, one row per
# category with files, and a closing frame line. A row reads
#   {C9 <186> {CA <space> dirnumber right-aligned in 3 {CD){CE <space> description {C8
#   dots {CB files {C8 dots {CD bytes {C9 <space> <186>
# (written here with spaces between the pieces for legibility; the row has none of them
# except the two shown) and shows 79 positions once the brace codes are taken out; the
# files and bytes carry "," between groups of three digits. Line 2 ends in
# "Total Files: " and the number text of the total (a space, then the digits).
#
# Prints one line per row, "dirnumber<TAB>files<TAB>bytes<TAB>description", and
# "total<TAB>files" from line 2. A line that does not have the expected form is
# reported as "bad<TAB>line number<TAB>reason" so that the comparison fails on it.
BEGIN {
    RS = "\r\n"
    bar = "\272"
    row_start = "{C9" bar "{CA "
    row_end = "{C9 " bar
    footer = "{C9\310"
    for (i = 0; i < 77; i++) footer = footer "\315"
    footer = footer "\274{RC"
    grouped = "^[0-9][0-9]?[0-9]?(,[0-9][0-9][0-9])*$"
}

function bad(why) { printf "bad\t%d\t%s\n", NR, why }

function visible(s) { gsub(/[{]C[0-9A-F]/, "", s); return length(s) }

NR == 2 {
    p = index($0, "{CBTotal Files: ")
    t = substr($0, p + 16)
    if (p == 0 || t !~ /^ [0-9]+$/) { bad("line 2 has no total"); next }
    total = substr(t, 2)
    next
}

NR <= 6 { next }

{
    if ($0 == footer) { footer_line = NR; next }
    if (footer_line) { bad("line after the footer"); next }
    s = $0
    if (substr(s, 1, 8) != row_start) { bad("row does not start with {C9, bar, {CA"); next }
    dir = substr(s, 9, 3)
    sub(/^ +/, "", dir)
    if (substr(s, 12, 8) != "{CD){CE ") { bad("no {CD){CE after the dir number"); next }
    s = substr(s, 20)
    p = index(s, "{C8")
    if (p == 0) { bad("no {C8 after the description"); next }
    desc = substr(s, 1, p - 1)
    s = substr(s, p + 3)
    if (!match(s, /^[.]*[{]CB/)) { bad("no {CB before the file count"); next }
    s = substr(s, RLENGTH + 1)
    p = index(s, "{C8")
    if (p == 0) { bad("no {C8 after the file count"); next }
    files = substr(s, 1, p - 1)
    s = substr(s, p + 3)
    if (!match(s, /^[.]*[{]CD/)) { bad("no {CD before the byte total"); next }
    s = substr(s, RLENGTH + 1)
    n = length(s)
    if (n < 6 || substr(s, n - 4) != row_end) { bad("row does not end with {C9, space, bar"); next }
    bytes = substr(s, 1, n - 5)
    if (files !~ grouped || bytes !~ grouped) { bad("file count or byte total not grouped by ,"); next }
    if (visible($0) != 79) { bad("row is " visible($0) " positions wide, not 79"); next }
    gsub(/,/, "", files)
    gsub(/,/, "", bytes)
    printf "%s\t%s\t%s\t%s\n", dir, files, bytes, desc
}

END {
    if (NR < 7) bad("fewer than 7 lines")
    else if (!footer_line) bad("no footer line")
    printf "total\t%s\n", total
}
