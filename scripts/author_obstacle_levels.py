#!/usr/bin/env python3
"""Writes the built-in levels that bring in the layered obstacles (assets/Levels/Level_31.json on)
and extends the level catalogue to cover them.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
and the letters of the level's legend for cells with an obstacle. A legend entry is
(cell kind, level, id, block): block True puts a random block under the item (a chain holds one;
'o' marks a bubble over a random block). Letters of a 2 by 2 item fill its square; the lower left
cell is its anchor. The blocks are drawn from a fixed seed, so running the script again gives the
same files.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GOAL_SLOTS = 4
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
KIND = {"FLOWER": 2, "LEAF": 3, "CHAIN": 8, "BOX": 9, "CAGE_BIG": 12, "CHOCOLATE": 14}
BIG = {"CAGE_BIG", "FLOWER"}
BUBBLE = "o"

def item_goal(kind, amount, id_=0):
    return f"0_{KIND[kind] if kind != 'BUBBLE' else 5}_0_{amount}_{id_}"

def colour_goal(colour, amount):
    return f"1_1_1_{amount}_{colour}"

# number: (board, legend, colours, goals, moves)
LEVELS = {
    31: (["#########", "#########", "#########", "#########", "#########", "#########", "AAAAAAAAA", "AAAAAAAAA"],
         {"A": ("BOX", 1, 6, False)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 14, 6)], 26),
    32: (["#########", "#########", "#########", "#########", "#########", "#########", "AAAAAAAAA", "BBBBBBBBB"],
         {"A": ("BOX", 1, 6, False), "B": ("BOX", 2, 6, False)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 11, 6)], 34),
    33: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "GGGYYYRRR"],
         {"G": ("BOX", 1, GREEN, False), "Y": ("BOX", 1, YELLOW, False), "R": ("BOX", 1, RED, False)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 8, 0)], 26),
    34: (["#########", "#########", "#########", "#########", "#########", "#########", "#K#K#K#K#", "K#K#K#K#K"],
         {"K": ("CHAIN", 1, 0, True)}, [BLUE, GREEN, PINK, RED], [item_goal("CHAIN", 8)], 24),
    35: (["#########", "#########", "#########", "#########", "#########", "#########", "CCCCCCCCC", "CCCCCCCCC"],
         {"C": ("CHOCOLATE", 1, 0, False)}, [BLUE, GREEN, VIOLET, RED], [item_goal("CHOCOLATE", 14, 0)], 28),
    36: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "L#L#L#L#L"],
         {"L": ("LEAF", 3, 0, False)}, [BLUE, GREEN, PINK, YELLOW], [item_goal("LEAF", 3)], 32),
    37: (["#########", "#########", "ooooooooo", "o#######o", "o#######o", "ooooooooo", "#########", "#########"],
         {}, [BLUE, GREEN, RED, YELLOW], [item_goal("BUBBLE", 20)], 26),
    38: (["#########", "#########", "#########", "#########", "#########", "#########", "GG#####HH", "GG#####HH"],
         {"G": ("CAGE_BIG", 3, 0, False), "H": ("CAGE_BIG", 3, 0, False)}, [BLUE, GREEN, PINK, RED],
         [colour_goal(PINK, 25), colour_goal(RED, 25)], 24),
    39: (["#########", "#########", "#########", "#########", "#########", "#########", "#FF###FF#", "#FF###FF#"],
         {"F": ("FLOWER", 0, 0, False)}, [BLUE, GREEN, VIOLET, YELLOW], [item_goal("FLOWER", 1)], 30),
    40: (["#########", "#########", "#########", "#########", "#########", "#K##K##K#", "BBBAAABBB", "AAAAAAAAA"],
         {"A": ("BOX", 1, 6, False), "B": ("BOX", 2, 6, False), "K": ("CHAIN", 2, 0, True)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 14, 6), item_goal("CHAIN", 3)], 36),
    41: (["#########", "#o#o#o#o#", "#########", "#########", "#########", "#########", "#L#####L#", "CCDDDDDCC"],
         {"C": ("CHOCOLATE", 1, 0, False), "D": ("CHOCOLATE", 1, 1, False), "L": ("LEAF", 3, 0, False)},
         [BLUE, GREEN, PINK, VIOLET], [item_goal("CHOCOLATE", 4, 1), item_goal("LEAF", 1), item_goal("BUBBLE", 4)], 34),
    42: (["#########", "#########", "#########", "#########", "#########", "#########", "GG#AAA#FF", "GG#AAA#FF"],
         {"G": ("CAGE_BIG", 2, 0, False), "F": ("FLOWER", 0, 0, False), "A": ("BOX", 1, 6, False)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 5, 6), item_goal("FLOWER", 1)], 34),
    43: (["#########", "#o#####o#", "#########", "#########", "#########", "###K#K###", "CLL#A#LLC", "FF#GG#AFF", "FF#GG#AFF"],
         {"A": ("BOX", 2, 6, False), "C": ("CHOCOLATE", 1, 0, False), "L": ("LEAF", 3, 0, False),
          "K": ("CHAIN", 1, 0, True), "F": ("FLOWER", 0, 0, False), "G": ("CAGE_BIG", 2, 0, False)},
         [BLUE, GREEN, PINK, RED], [item_goal("LEAF", 2), item_goal("FLOWER", 1), item_goal("BOX", 2, 6),
                                     item_goal("CHAIN", 2)], 44),
    44: (["#########", "#########", "#########", "#########", "#########", "#K##K##K#", "#########", "FFAAAAAFF", "FFAAAAAFF"],
         {"A": ("BOX", 5, 6, False), "K": ("CHAIN", 1, 0, True), "F": ("FLOWER", 0, 0, False)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 3, 6), item_goal("FLOWER", 1), item_goal("CHAIN", 3)], 50),
}

def cell(x, y, kind=1, block=0, colour=0, item=(0, 0, 0, 0), bubble=0, cage=0):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": list(item),
            "b": [colour, 1 if block else 0, colour, 0], "i": "0_0", "bb": bubble, "cage": cage, "tI": -1, "tO": -1}

def build(number, shape, legend, colours, goals, moves):
    assert len(shape) <= 9 and all(len(r) == len(shape[0]) <= 9 for r in shape), number
    rng = random.Random(3000 + number)
    rows = {8 - k: row for k, row in enumerate(shape)}
    at = lambda x, y: rows.get(y, "")[x] if x < len(rows.get(y, "")) else "."
    cells = []
    for x in range(9):
        for y in range(9):
            ch = at(x, y)
            if ch == ".":
                cells.append(cell(x, y, 0))
                continue
            if ch in ("#", BUBBLE):
                cells.append(cell(x, y, 1, 1, rng.choice(colours), bubble=1 if ch == BUBBLE else 0))
                continue
            kind, level, id_, holds_block = legend[ch]
            anchor = 0
            if kind in BIG:
                anchor = 1 if (x == 0 or at(x - 1, y) != ch) and (y == 0 or at(x, y - 1) != ch) else 0
            colour = rng.choice(colours) if holds_block else 0
            cells.append(cell(x, y, KIND[kind], 1 if holds_block else 0, colour, (id_, level, 0, anchor),
                              cage=1 if kind == "CAGE_BIG" else 0))
    targets = goals + ["1_0_0_0_0"] * (GOAL_SLOTS - len(goals))
    total = sum(int(g.split("_")[3]) for g in goals)
    stars = [total * 3, total * 5 + moves * 2, total * 6 + moves * 4]
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}

def main():
    out = ROOT / "assets" / "Levels"
    for n, entry in LEVELS.items():
        text = json.dumps(build(n, *entry), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    cat_file = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
    kinds = json.loads(cat_file.read_text(encoding="utf-8"))["listLevelType"]
    last = max(LEVELS)
    kinds += [0] * (last + 1 - len(kinds))
    cat_file.write_text(json.dumps({"listLevelType": kinds}, separators=(",", ":")), encoding="utf-8")
    print(f"wrote {len(LEVELS)} levels")

if __name__ == "__main__":
    main()
