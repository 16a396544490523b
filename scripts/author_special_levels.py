#!/usr/bin/env python3
"""Writes the built-in levels that bring in the special-behaviour blocks (assets/Levels/Level_63.json
to Level_67.json) and their entries in the level catalogue; nothing else is touched.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
'o' a bubble over a random block, and the letters of the level's legend for cells with a special
block: (block kind, level, colour), colour None for a random level colour. The blocks are drawn
from a fixed seed, so running the script again gives the same files.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GOAL_SLOTS = 4
FIRST, LAST = 63, 67
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
NORMAL, CANDY = 1, 6
BLOCK = {"BOMB_TIME": 13, "CHANGE_COLOR": 14, "BISCUIT": 15, "CANDY_SHIELD": 17, "CLOUD": 19}
ANIMAL, CANDY_LEVEL = 0, 2  # the catalogue's level kinds
BUBBLE = "o"

def colour_goal(colour, amount):
    return f"1_1_{NORMAL}_{amount}_{colour}"

def block_goal(kind, amount, id_=0):
    return f"1_1_{BLOCK.get(kind, CANDY if kind == 'CANDY' else 0)}_{amount}_{id_}"

def bubble_goal(amount):
    return f"0_5_0_{amount}_0"

# number: (board, legend, colours, goals, moves, catalogue kind). Time bombs come in colour 0 when
# they are replaced, so every level with bombs has blue among its colours.
LEVELS = {
    63: (["#########", "#########", "##B###B##", "#########", "#########", "#########", "#########", "#########",
          "#########"],
         {"B": ("BOMB_TIME", 1, BLUE)}, [BLUE, GREEN, RED, YELLOW],
         [colour_goal(GREEN, 46), colour_goal(RED, 46)], 40, ANIMAL),
    64: (["#########", "#C#####C#", "#########", "###C#C###", "#########", "#C#####C#", "#########", "#########",
          "#########"],
         {"C": ("CHANGE_COLOR", 1, None)}, [BLUE, GREEN, PINK, VIOLET],
         [colour_goal(PINK, 40), colour_goal(VIOLET, 40)], 28, ANIMAL),
    65: (["#########", "#########", "#########", "#########", "#########", "#S##S##S#", "#########", "S##S#S##S",
          "#########"],
         {"S": ("CANDY_SHIELD", 2, 0)}, [BLUE, GREEN, RED, YELLOW],
         [block_goal("CANDY", 7), colour_goal(YELLOW, 20)], 24, CANDY_LEVEL),
    66: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "KKKKKKKKK",
          "#########"],
         {"K": ("BISCUIT", 2, 0)}, [BLUE, GREEN, VIOLET, YELLOW],
         [block_goal("BISCUIT", 9)], 34, ANIMAL),
    67: (["#########", "#########", "##L###L##", "#########", "####B####", "#########", "#########", "#########",
          "#########"],
         {"L": ("CLOUD", 1, 0), "B": ("BOMB_TIME", 1, BLUE)}, [BLUE, GREEN, PINK, RED],
         [bubble_goal(8), colour_goal(PINK, 25)], 40, ANIMAL),
}

def cell(x, y, kind=1, block=0, colour=0, level=1, bubble=0):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": [0, 0, 0, 0],
            "b": [colour, level if block else 0, colour, 0], "i": "0_0", "bb": bubble, "cage": 0, "tI": -1, "tO": -1}

def build(number, shape, legend, colours, goals, moves):
    assert len(shape) <= 9 and all(len(r) == len(shape[0]) <= 9 for r in shape), number
    rng = random.Random(6300 + number)
    rows = {8 - k: row for k, row in enumerate(shape)}
    at = lambda x, y: rows.get(y, "")[x] if x < len(rows.get(y, "")) else "."
    cells = []
    for x in range(9):
        for y in range(9):
            ch = at(x, y)
            if ch == ".":
                cells.append(cell(x, y, 0))
            elif ch in ("#", BUBBLE):
                cells.append(cell(x, y, 1, NORMAL, rng.choice(colours), bubble=1 if ch == BUBBLE else 0))
            else:
                kind, level, colour = legend[ch]
                cells.append(cell(x, y, 1, BLOCK[kind], rng.choice(colours) if colour is None else colour, level))
    targets = goals + ["1_0_0_0_0"] * (GOAL_SLOTS - len(goals))
    total = sum(int(g.split("_")[3]) for g in goals)
    # A cleared goal block scores a point and a move left ten: a win reaches the first star.
    stars = [total, total * 2 + moves * 2, total * 3 + moves * 4]
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}

def main():
    assert set(LEVELS) == set(range(FIRST, LAST + 1))
    out = ROOT / "assets" / "Levels"
    for n, entry in LEVELS.items():
        text = json.dumps(build(n, *entry[:5]), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    cat_file = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
    kinds = json.loads(cat_file.read_text(encoding="utf-8"))["listLevelType"]
    # Levels between the last catalogued one and these are other packages' to describe.
    kinds += [ANIMAL] * (LAST + 1 - len(kinds))
    for n, entry in LEVELS.items():
        kinds[n] = entry[5]
    cat_file.write_text(json.dumps({"listLevelType": kinds}, separators=(",", ":")), encoding="utf-8")
    print(f"wrote levels {FIRST} to {LAST}")

if __name__ == "__main__":
    main()
