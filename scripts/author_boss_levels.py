#!/usr/bin/env python3
"""Writes the built-in big-boss levels (assets/Levels/Level_72.json to Level_74.json) and marks them
as boss levels in the level catalogue, padding the catalogue with plain entries up to them; no
other level or catalogue entry is touched.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
'B' the four cells of the big boss (its lower left cell is its anchor), and the letters of the
level's legend for cells with an obstacle: (cell kind, level, id, block under it). The blocks are
drawn from a fixed seed, so running the script again gives the same files.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GOAL_SLOTS = 4
LEVEL_TYPE_ANIMAL, LEVEL_TYPE_BOSS = 0, 1
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
KIND = {"BOSS": 6, "CHAIN": 8, "BOX": 9, "CHOCOLATE": 14}
BOSS_GOAL = "0_6_0_1_0"

# number: (board, boss kind, legend, colours, moves, stars)
LEVELS = {
    72: (["#########", "#########", "#########", "#########", "#########", "#########", "#########",
          "###BB####", "###BB####"],
         0, {}, [BLUE, GREEN, RED, YELLOW], 24, [60, 110, 170]),
    73: (["#########", "#########", "#########", "#########", "#########", "#########", "##A###A##",
          "A##BB##A#", "A##BB##A#"],
         1, {"A": ("BOX", 1, 6, False)}, [BLUE, GREEN, PINK, RED], 20, [60, 110, 160]),
    74: (["#########", "#########", "#########", "#########", "K#######K", "#########", "#########",
          "C##BB###C", "CC#BB##CC"],
         0, {"C": ("CHOCOLATE", 1, 0, False), "K": ("CHAIN", 1, 0, True)},
         [BLUE, GREEN, VIOLET, RED], 29, [70, 120, 180]),
}

def cell(x, y, kind=1, block=0, colour=0, item=(0, 0, 0, 0)):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": list(item),
            "b": [colour, 1 if block else 0, colour, 0], "i": "0_0", "bb": 0, "cage": 0, "tI": -1, "tO": -1}

def build(number, shape, boss_kind, legend, colours, moves, stars):
    assert len(shape) == 9 and all(len(r) == 9 for r in shape), number
    rng = random.Random(7200 + number)
    rows = {8 - k: row for k, row in enumerate(shape)}
    at = lambda x, y: rows[y][x] if 0 <= y <= 8 and 0 <= x <= 8 else "."
    cells = []
    for x in range(9):
        for y in range(9):
            ch = at(x, y)
            if ch == ".":
                cells.append(cell(x, y, 0))
            elif ch == "#":
                cells.append(cell(x, y, 1, 1, rng.choice(colours)))
            elif ch == "B":
                anchor = at(x - 1, y) != "B" and at(x, y - 1) != "B"
                item = (boss_kind, 1, 0, 1) if anchor else (0, 0, 0, 0)
                cells.append(cell(x, y, KIND["BOSS"], 0, 0, item))
            else:
                kind, level, id_, holds_block = legend[ch]
                colour = rng.choice(colours) if holds_block else 0
                cells.append(cell(x, y, KIND[kind], 1 if holds_block else 0, colour, (id_, level, 0, 0)))
    targets = [BOSS_GOAL] + ["1_0_0_0_0"] * (GOAL_SLOTS - 1)
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}

def main():
    out = ROOT / "assets" / "Levels"
    for n, entry in LEVELS.items():
        text = json.dumps(build(n, *entry), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    cat_file = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
    kinds = json.loads(cat_file.read_text(encoding="utf-8"))["listLevelType"]
    kinds += [LEVEL_TYPE_ANIMAL] * (max(LEVELS) + 1 - len(kinds))
    for n in LEVELS:
        kinds[n] = LEVEL_TYPE_BOSS
    cat_file.write_text(json.dumps({"listLevelType": kinds}, separators=(",", ":")), encoding="utf-8")
    print(f"wrote {len(LEVELS)} levels")

if __name__ == "__main__":
    main()
