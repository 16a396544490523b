#!/usr/bin/env python3
"""Writes the built-in levels that bring in the hive (68), the jelly box (69) and the mini boss
(75 to 77), their entries in the level catalogue (the mini boss levels are boss levels) and the
tutorial shown at each kind's first level. Only these levels and entries are touched: the catalogue
is padded with plain levels up to the last one written, other entries keep their values.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
and the letters of the level's legend for cells with an item. A legend entry is (cell kind, level,
id). The blocks are drawn from a fixed seed, so running the script again gives the same files.
"""
import json
from pathlib import Path

import random

ROOT = Path(__file__).resolve().parent.parent
GOAL_SLOTS = 4
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
KIND = {"HIVE": 15, "BOSS_MINI": 16, "JELLY_BOX": 17}
ANY_COLOUR_HIVE = 6
LEVEL_TYPE_BOSS = 1

def item_goal(kind, amount, id_=0):
    return f"0_{KIND[kind]}_0_{amount}_{id_}"

def colour_goal(colour, amount):
    return f"1_1_1_{amount}_{colour}"

# number: (board, legend, colours, goals, moves)
LEVELS = {
    68: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "#R##A##R#"],
         {"R": ("HIVE", 1, RED), "A": ("HIVE", 1, ANY_COLOUR_HIVE)}, [BLUE, GREEN, RED, YELLOW], [item_goal("HIVE", 14)], 24),
    69: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "#J##J##J#"],
         {"J": ("JELLY_BOX", 9, 0)}, [BLUE, GREEN, PINK, RED], [item_goal("JELLY_BOX", 12)], 26),
    75: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "##M######"],
         {"M": ("BOSS_MINI", 1, 0)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BOSS_MINI", 1, 0)], 10),
    76: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "######M##"],
         {"M": ("BOSS_MINI", 1, 1)}, [BLUE, GREEN, VIOLET, RED], [item_goal("BOSS_MINI", 1, 1), colour_goal(VIOLET, 20)], 28),
    77: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "#M#####N#"],
         {"M": ("BOSS_MINI", 1, 1), "N": ("BOSS_MINI", 1, 2)}, [BLUE, GREEN, PINK, YELLOW],
         [item_goal("BOSS_MINI", 1, 1), item_goal("BOSS_MINI", 1, 2)], 34),
}
BOSS_LEVELS = (75, 76, 77)

TUTORIALS = [
    {"level": 68, "animData": "tutorial_hive", "animCount": 2, "text": "Clear its colour beside a hive: each block sends a bee!"},
    {"level": 69, "animData": "tutorial_jelly_box", "animCount": 2, "text": "Every third hit on a jelly box sends three jellies!"},
    {"level": 75, "animData": "tutorial_miniboss", "animCount": 2, "text": "Clear groups beside the boss. Beware: it strikes back!"},
]

def cell(x, y, kind=1, block=0, colour=0, item=(0, 0, 0, 0)):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": list(item),
            "b": [colour, 1 if block else 0, colour, 0], "i": "0_0", "bb": 0, "cage": 0, "tI": -1, "tO": -1}

def build(number, shape, legend, colours, goals, moves):
    assert len(shape) <= 9 and all(len(r) == len(shape[0]) <= 9 for r in shape), number
    rng = random.Random(6800 + number)
    rows = {8 - k: row for k, row in enumerate(shape)}
    at = lambda x, y: rows.get(y, "")[x] if x < len(rows.get(y, "")) else "."
    cells = []
    for x in range(9):
        for y in range(9):
            ch = at(x, y)
            if ch == ".":
                cells.append(cell(x, y, 0))
            elif ch == "#":
                cells.append(cell(x, y, 1, 1, rng.choice(colours)))
            else:
                kind, level, id_ = legend[ch]
                cells.append(cell(x, y, KIND[kind], 0, 0, (id_, level, 0, 0)))
    targets = goals + ["1_0_0_0_0"] * (GOAL_SLOTS - len(goals))
    total = sum(int(g.split("_")[3]) for g in goals)
    stars = [total * 3, total * 5 + moves * 2, total * 6 + moves * 4]
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}

def write_catalogue():
    path = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
    kinds = json.loads(path.read_text(encoding="utf-8"))["listLevelType"]
    kinds += [0] * (max(LEVELS) + 1 - len(kinds))
    for n in LEVELS:
        kinds[n] = LEVEL_TYPE_BOSS if n in BOSS_LEVELS else 0
    path.write_text(json.dumps({"listLevelType": kinds}, separators=(",", ":")), encoding="utf-8")

def write_tutorials():
    path = ROOT / "assets" / "databases" / "TutorialDatabase.json"
    raw = path.read_text(encoding="utf-8")
    db = json.loads(raw)
    mine = {t["level"] for t in TUTORIALS}
    entries = [t for t in db["listTutorials"] if t["level"] not in mine] + TUTORIALS
    db["listTutorials"] = sorted(entries, key=lambda t: t["level"])
    path.write_text(json.dumps(db, indent=1) + ("\n" if raw.endswith("\n") else ""), encoding="utf-8")

def main():
    out = ROOT / "assets" / "Levels"
    for n, entry in LEVELS.items():
        text = json.dumps(build(n, *entry), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    write_catalogue()
    write_tutorials()
    print(f"wrote {len(LEVELS)} levels")

if __name__ == "__main__":
    main()
