#!/usr/bin/env python3
"""Writes the built-in levels 52 to 57, which bring in the balloons, the ghosts, the green ghosts
and the hats one at a time and then mix them with the layered obstacles, and levels 70 and 71,
which bring in the balloon nest and the ghost house; makes the level catalogue long enough to hold
them (entries it adds are 0; no other entry changes). Only these levels and their catalogue
entries are touched.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
and the letters of the level's legend. A legend entry is ("block", kind, level, colour) for a
creature block (colour None: a random level colour; ghosts carry ID 0, which green ghost goals ask
for) or ("item", kind, level, id, block) for a cell
item (block True puts a random block under it, as a chain needs). The random blocks are drawn from
a fixed seed, so running the script again gives the same files.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GOAL_SLOTS = 4
NUMBERS = list(range(52, 58)) + [70, 71]
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
BLOCK = {"NORMAL": 1, "BALLOON": 10, "GHOST": 11, "HAT": 12, "GHOST_GREEN": 20}
CELL = {"LEAF": 3, "CHAIN": 8, "BOX": 9, "NEST_BALLOON": 10, "GHOST_HOUSE": 13, "CHOCOLATE": 14}

def block_goal(kind, amount, id_=0):
    return f"1_1_{BLOCK[kind]}_{amount}_{id_}"

def item_goal(kind, amount, id_=0):
    return f"0_{CELL[kind]}_0_{amount}_{id_}"

def colour_goal(colour, amount):
    return f"1_1_1_{amount}_{colour}"

# number: (board, legend, colours, goals, moves)
LEVELS = {
    # Balloons: a row of them in each colour of the level; clears of their colour beside them pop them.
    52: (["#########", "#########", "#########", "#B#B#B#B#", "#########", "#########", "B#B#B#B#B", "#########",
          "#########"],
         {"B": ("block", "BALLOON", 1, None)}, [BLUE, GREEN, RED, YELLOW], [block_goal("BALLOON", 12)], 28),
    # Ghosts: only rockets, bombs and rainbows reach them.
    53: (["#########", "#########", "#########", "#########", "##G###G##", "#########", "G###G###G", "#########",
          "#########"],
         {"G": ("block", "GHOST", 1, 0)}, [BLUE, GREEN, PINK, RED], [block_goal("GHOST", 5)], 32),
    # Green ghosts wander after every move.
    54: (["#########", "#########", "#########", "#########", "###E#E###", "#########", "#E#####E#", "#########",
          "#########"],
         {"E": ("block", "GHOST_GREEN", 1, 0)}, [BLUE, GREEN, VIOLET, YELLOW], [block_goal("GHOST_GREEN", 4)], 20),
    # Hats: worn by their colour, each leaves a box, a leaf or a chocolate behind.
    55: (["#########", "#########", "#########", "#########", "#H##H##H#", "#########", "H##H#H##H", "#########",
          "#########"],
         {"H": ("block", "HAT", 1, None)}, [BLUE, GREEN, RED, YELLOW], [block_goal("HAT", 7)], 28),
    # Balloons and hats over boxes and chains.
    56: (["#########", "#########", "#B##H##B#", "#########", "#K##B##K#", "#########", "H#B###B#H", "#########",
          "AAAAAAAAA"],
         {"B": ("block", "BALLOON", 1, None), "H": ("block", "HAT", 1, None), "K": ("item", "CHAIN", 1, 0, True),
          "A": ("item", "BOX", 1, 6, False)},
         [BLUE, GREEN, PINK, YELLOW], [block_goal("BALLOON", 8), block_goal("HAT", 3), item_goal("BOX", 9, 6)], 34),
    # Ghosts, green ghosts and balloons around leaves and chocolate.
    57: (["#########", "#########", "###B#B###", "#G#####G#", "####E####", "#B#####B#", "L##E#E##L", "#########",
          "CCC###CCC"],
         {"B": ("block", "BALLOON", 1, None), "G": ("block", "GHOST", 1, 0), "E": ("block", "GHOST_GREEN", 1, 0),
          "L": ("item", "LEAF", 3, 0, False), "C": ("item", "CHOCOLATE", 1, 0, False)},
         [BLUE, GREEN, RED, YELLOW],
         [block_goal("GHOST", 2), block_goal("GHOST_GREEN", 3), block_goal("BALLOON", 6), item_goal("CHOCOLATE", 6)],
         44),
    # Balloon nests: a three-balloon nest (ID 0) and two of four; their balloons count toward the
    # balloon goal, and the nests leave with their last balloon.
    70: (["#########", "#########", "#B#####B#", "#########", "#########", "##N###M##", "#########", "#B##M##B#",
          "#########"],
         {"N": ("item", "NEST_BALLOON", 3, 0, False), "M": ("item", "NEST_BALLOON", 4, 1, False),
          "B": ("block", "BALLOON", 1, None)},
         [BLUE, GREEN, RED, YELLOW], [block_goal("BALLOON", 12)], 14),
    # Ghost houses: only area skills open them, and every level lost lets a ghost out.
    71: (["#########", "#########", "#########", "#########", "##G###G##", "#S#####S#", "#########", "####G####",
          "#########"],
         {"S": ("item", "GHOST_HOUSE", 4, 0, False), "G": ("block", "GHOST", 1, 0)},
         [BLUE, GREEN, PINK, RED], [block_goal("GHOST", 7)], 38),
}

def cell(x, y, kind=1, block=0, colour=0, level=1, item=(0, 0, 0, 0)):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": list(item), "b": [colour, level if block else 0, colour, 0],
            "i": "0_0", "bb": 0, "cage": 0, "tI": -1, "tO": -1}

def placed(shape, legend, kind):
    # Ghost houses let out one ghost a level.
    def worth(e):
        if e[0] == "block" and e[1] == kind:
            return 1
        return e[2] if kind == "GHOST" and e[0] == "item" and e[1] == "GHOST_HOUSE" else 0
    return sum(row.count(ch) * worth(e) for row in shape for ch, e in legend.items())

def build(number, shape, legend, colours, goals, moves):
    assert len(shape) <= 9 and all(len(r) == len(shape[0]) <= 9 for r in shape), number
    # Nothing asks the refill for hats or ghosts: their goals take at most what the board holds
    # (and what its ghost houses let out).
    for kind in ("HAT", "GHOST", "GHOST_GREEN"):
        for g in goals:
            if g.startswith(f"1_1_{BLOCK[kind]}_"):
                assert int(g.split("_")[3]) <= placed(shape, legend, kind), (number, kind)
    rng = random.Random(5200 + number)
    rows = {8 - k: row for k, row in enumerate(shape)}
    at = lambda x, y: rows.get(y, "")[x] if x < len(rows.get(y, "")) else "."
    cells = []
    for x in range(9):
        for y in range(9):
            ch = at(x, y)
            if ch == ".":
                cells.append(cell(x, y, 0))
            elif ch == "#":
                cells.append(cell(x, y, 1, BLOCK["NORMAL"], rng.choice(colours)))
            elif legend[ch][0] == "block":
                _, kind, level, colour = legend[ch]
                cells.append(cell(x, y, 1, BLOCK[kind], rng.choice(colours) if colour is None else colour, level))
            else:
                _, kind, level, id_, holds_block = legend[ch]
                colour = rng.choice(colours) if holds_block else 0
                cells.append(cell(x, y, CELL[kind], BLOCK["NORMAL"] if holds_block else 0, colour,
                                  item=(id_, level, 0, 0)))
    targets = goals + ["1_0_0_0_0"] * (GOAL_SLOTS - len(goals))
    total = sum(int(g.split("_")[3]) for g in goals)
    stars = [total * 3, total * 5 + moves * 2, total * 6 + moves * 4]
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}

def main():
    assert sorted(LEVELS) == NUMBERS
    out = ROOT / "assets" / "Levels"
    for n, entry in LEVELS.items():
        text = json.dumps(build(n, *entry), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    cat_file = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
    catalogue = json.loads(cat_file.read_text(encoding="utf-8"))
    kinds = catalogue["listLevelType"]
    kinds += [0] * (max(NUMBERS) + 1 - len(kinds))
    catalogue["listLevelType"] = kinds
    cat_file.write_text(json.dumps(catalogue, separators=(",", ":")), encoding="utf-8")
    print("wrote levels " + ", ".join(map(str, NUMBERS)))

if __name__ == "__main__":
    main()
