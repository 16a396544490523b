#!/usr/bin/env python3
"""Writes the built-in levels (assets/Levels/Level_<n>.json) and the level catalogue.

Each level is a board shape drawn top row first ('#' a cell, '.' a hole, 'A'..'D' a teleport entry,
'a'..'d' its exit), the colours it uses, its goals (colour, amount) and its moves. The starting
blocks are drawn from a fixed seed, so running the script again gives the same files.
Shapes start at column 0 and reach the top row: play centres the used columns and rows from there.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GOAL_SLOTS = 4
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)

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


def cell(x, y, kind, block, colour, t_in=-1, t_out=-1):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": [0, 0, 0, 0],
            "b": [colour, 1 if block else 0, colour, 0], "i": "0_0", "bb": 0, "cage": 0,
            "tI": t_in, "tO": t_out}


def build(number, shape, colours, goals, moves):
    assert len(shape) <= 9 and all(len(r) == len(shape[0]) <= 9 for r in shape), number
    rng = random.Random(1000 + number)
    rows = {8 - k: row for k, row in enumerate(shape)}  # top row first
    cells = []
    for x in range(9):  # column by column, as the editor writes its board
        for y in range(9):
            ch = rows.get(y, "")[x] if x < len(rows.get(y, "")) else "."
            if ch == ".":
                cells.append(cell(x, y, 0, 0, 0))
                continue
            t_in = "ABCD".index(ch) if ch in "ABCD" else -1
            t_out = "abcd".index(ch) if ch in "abcd" else -1
            cells.append(cell(x, y, 1, 1, rng.choice(colours), t_in, t_out))
    total = sum(a for _, a in goals)
    # 1 point a cleared block, 10 a move left: one star for reaching the goals, three for
    # reaching them with about a third of the moves to spare.
    stars = [round(total * 1.2), round(total * 1.9 + moves * 1.5), round(total * 2.2 + moves * 3)]
    targets = [f"1_1_1_{amount}_{colour}" for colour, amount in goals]
    targets += ["1_0_0_0_0"] * (GOAL_SLOTS - len(targets))
    # Members in the order the editor writes them.
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}


def main():
    out = ROOT / "assets" / "Levels"
    out.mkdir(parents=True, exist_ok=True)
    for n, entry in enumerate(LEVELS, start=1):
        text = json.dumps(build(n, *entry), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    # The catalogue covers every level file of the folder (later levels are authored elsewhere) and
    # keeps the kinds already given to them.
    cat = ROOT / "assets" / "LevelsInfo"
    cat.mkdir(parents=True, exist_ok=True)
    cat_file = cat / "LevelsInfoFile.json"
    kinds = json.loads(cat_file.read_text(encoding="utf-8"))["listLevelType"] if cat_file.exists() else []
    last = max(int(f.stem.split("_")[1]) for f in out.glob("Level_*.json"))
    kinds += [0] * (last + 1 - len(kinds))
    cat_file.write_text(json.dumps({"listLevelType": kinds}, separators=(",", ":")), encoding="utf-8")
    print(f"wrote {len(LEVELS)} levels")


if __name__ == "__main__":
    main()
