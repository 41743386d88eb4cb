# Windows' geometry as the end-to-end scripts judge it, in screen pixels, sourced after lib.bash: where a
# window lies with its window manager's frame, and how two rectangles "left top right bottom" lie.

field() { # word, text: the value after "word:" in xwininfo's output
    sed -n "s/^ *$1: *//p" <<<"$2"
}
# What a window covers on the screen, its window manager's frame included: "left top right bottom".
covered() {
    local info x y left=0 right=0 top=0 bottom=0 extents
    info=$(xwininfo -id "$1")
    x=$(field 'Absolute upper-left X' "$info")
    y=$(field 'Absolute upper-left Y' "$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ -z "$extents" ] || IFS=, read -r left right top bottom <<<"$extents"
    echo $((x - left)) $((y - top)) $((x + $(field Width "$info") - 1 + right)) \
        $((y + $(field Height "$info") - 1 + bottom))
}
# Whether rectangles "left top right bottom" $1 and $2 have a pixel in common.
meet() {
    local a b
    read -r -a a <<<"$1"
    read -r -a b <<<"$2"
    [ "${a[0]}" -le "${b[2]}" ] && [ "${b[0]}" -le "${a[2]}" ] && [ "${a[1]}" -le "${b[3]}" ] \
        && [ "${b[1]}" -le "${a[3]}" ]
}
inside() { # rectangle $1 within rectangle $2
    local a b
    read -r -a a <<<"$1"
    read -r -a b <<<"$2"
    [ "${a[0]}" -ge "${b[0]}" ] && [ "${a[1]}" -ge "${b[1]}" ] && [ "${a[2]}" -le "${b[2]}" ] \
        && [ "${a[3]}" -le "${b[3]}" ]
}
