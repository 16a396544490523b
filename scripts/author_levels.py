#!/usr/bin/env python3
"""Writes the built-in levels (assets/Levels/Level_<n>.json) and the level catalogue.

Each level is a board shape drawn top row first ('#' a cell, '.' a hole, 'A'..'D' a teleport entry,
'a'..'d' its exit), the colours it uses, its goals (colour, amount) and its moves. The starting
blocks are drawn from a fixed seed, so running the script again gives the same files.
Shapes start at column 0 and reach the top row: play centres the used columns and rows from there.
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import BLUE, GREEN, LEVELS_DIR, PINK, RED, VIOLET, YELLOW, build_cells, cell, colour_goal, level, \
    update_catalogue, write_level

LEVELS = [
    # shape, colours, goals, moves
    (["#######", "#######", "#######", "#######", "#######", "#######", "#######"],
     [BLUE, GREEN, RED, YELLOW], [(BLUE, 12)], 15),
    (["#######", "#######", "#######", "#######", "#######", "#######", "#######", "#######"],
     [BLUE, GREEN, RED, YELLOW], [(GREEN, 15), (RED, 15)], 20),
    ([".######.", "########", "########", "########", "########", "########", "########", ".######."],
     [BLUE, GREEN, PINK, RED], [(PINK, 25)], 20),
    (["#########"] * 9,
     [BLUE, GREEN, PINK, RED], [(BLUE, 20), (GREEN, 20)], 22),
    (["...###...", "..#####..", ".#######.", "#########", "#########", "#########", ".#######.", "..#####.."],
     [BLUE, GREEN, VIOLET, YELLOW], [(VIOLET, 18), (YELLOW, 18)], 20),
    (["###...###", "###...###", "###...###", "#########", "#########", "#########", "#########", "#########"],
     [BLUE, GREEN, PINK, RED, YELLOW], [(RED, 20)], 22),
    # two halves joined by teleports: the top-left area drains into the lower right one
    (["####.....", "####.....", "####.....", "ABCD.....", "....abcd.", "....####.", "....####.", "....####."],
     [BLUE, GREEN, RED, YELLOW], [(BLUE, 15), (YELLOW, 15)], 20),
    (["#########", "#########", "#########", "###...###", "###...###", "###...###", "#########", "#########", "#########"],
     [BLUE, GREEN, PINK, VIOLET, RED], [(GREEN, 22), (PINK, 22)], 26),
    (["#.#.#.#.#", "#########", "#########", "#########", "#########", "#########", "#########", "#########"],
     [BLUE, GREEN, PINK, VIOLET, YELLOW], [(VIOLET, 30)], 24),
    (["#########"] * 9,
     [BLUE, GREEN, PINK, VIOLET, RED], [(BLUE, 18), (RED, 18), (PINK, 18)], 28),
    # a band of holes across the middle: blocks fall through it
    (["########", "########", "########", "........", "########", "########", "########", "########"],
     [BLUE, GREEN, VIOLET, RED, YELLOW], [(YELLOW, 25), (GREEN, 25)], 27),
    (["....#....", "...###...", "..#####..", ".#######.", "#########", ".#######.", "..#####..", "...###...", "....#...."],
     [BLUE, PINK, VIOLET, RED], [(PINK, 20), (RED, 20)], 22),
    (["##.....##", "###...###", "####.####", "#########", "#########", "#########", "#########", "#########", "#########"],
     [BLUE, GREEN, PINK, VIOLET, RED, YELLOW], [(BLUE, 20)], 24),
    (["#######", "#######", "#######", "#######", "#######", "#######", "#######", "#######", "#######"],
     [GREEN, PINK, VIOLET, RED, YELLOW], [(GREEN, 20), (PINK, 20), (VIOLET, 20)], 30),
    # three columns of towers over a wide floor
    (["##.##.##.", "##.##.##.", "##.##.##.", "##.##.##.", "########.", "########.", "########.", "########."],
     [BLUE, GREEN, RED, YELLOW, VIOLET], [(RED, 24), (BLUE, 24)], 26),
    (["#########", "#.......#", "#.#####.#", "#.#####.#", "#.#####.#", "#########", "#########", "#########"],
     [BLUE, GREEN, PINK, RED, YELLOW], [(YELLOW, 28)], 25),
    # teleports carry two columns across
    (["###......", "###......", "###......", "###......", "#AB......", "...ab####", "...######", "...######", "...######"],
     [BLUE, GREEN, PINK, VIOLET, RED], [(GREEN, 18), (VIOLET, 18)], 24),
    (["#########"] * 9,
     [BLUE, GREEN, PINK, VIOLET, RED, YELLOW], [(BLUE, 20), (GREEN, 20), (RED, 20), (YELLOW, 20)], 34),
    (["#########", ".#######.", "..#####..", "...###...", "...###...", "..#####..", ".#######.", "#########"],
     [BLUE, PINK, VIOLET, RED, YELLOW], [(PINK, 22), (YELLOW, 22)], 26),
    (["#########", "#########", "##.###.##", "##.###.##", "#########", "#########", "##.###.##", "##.###.##", "#########"],
     [BLUE, GREEN, PINK, VIOLET, RED, YELLOW], [(VIOLET, 24), (RED, 24)], 28),
    (["########", "########", "########", "########", "########", "########", "########", "########", "########"],
     [BLUE, GREEN, PINK, VIOLET, RED, YELLOW], [(GREEN, 26), (BLUE, 26), (PINK, 26)], 36),
    (["#...#...#", "##.###.##", "#########", "#########", "#########", "#########", "#########", "#########"],
     [BLUE, GREEN, PINK, VIOLET, RED, YELLOW], [(YELLOW, 35)], 28),
    (["#########", "#########", "#########", "#########", ".........", "#########", "#########", "#########", "#########"],
     [BLUE, GREEN, PINK, VIOLET, RED, YELLOW], [(RED, 25), (VIOLET, 25), (BLUE, 25)], 35),
    (["#########"] * 9,
     [BLUE, GREEN, PINK, VIOLET, RED, YELLOW], [(BLUE, 25), (GREEN, 25), (PINK, 25), (YELLOW, 25)], 40),
]


def build(number, shape, colours, goals, moves):
    def place(x, y, ch, board, rng):  # a teleport entry or exit over a random block
        t_in = "ABCD".index(ch) if ch in "ABCD" else -1
        t_out = "abcd".index(ch) if ch in "abcd" else -1
        return cell(x, y, 1, 1, rng.choice(colours), t_in=t_in, t_out=t_out)
    cells = build_cells(number, shape, colours, 1000 + number, place)
    total = sum(a for _, a in goals)
    # 1 point a cleared block, 10 a move left: one star for reaching the goals, three for
    # reaching them with about a third of the moves to spare.
    stars = [round(total * 1.2), round(total * 1.9 + moves * 1.5), round(total * 2.2 + moves * 3)]
    return level(moves, stars, cells, [colour_goal(colour, amount) for colour, amount in goals])


def main():
    for n, entry in enumerate(LEVELS, start=1):
        write_level(n, build(n, *entry))
    # The catalogue covers every level file of the folder (later levels are authored elsewhere) and
    # keeps the kinds already given to them.
    update_catalogue(max(int(f.stem.split("_")[1]) for f in LEVELS_DIR.glob("Level_*.json")))
    print(f"wrote {len(LEVELS)} levels")


if __name__ == "__main__":
    main()
