#!/usr/bin/env python3
"""Writes the built-in levels that bring in the producers (assets/Levels/Level_58.json to
Level_62.json: candy box, cake plate, wind wheel, pumpkins, and all of them together) and sets
their entries of the level catalogue, leaving every other level and entry as it is.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
'c' a candy, 'o' a bubble over a random block, and the letters of the level's legend for cells
with a producer: (cell kind, level). The blocks are drawn from a fixed seed, so running the script
again gives the same files.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GOAL_SLOTS = 4
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
KIND = {"PUMPKIN": 4, "BUBBLE": 5, "PUMPKIN_HOUSE": 19, "CANDY_BOX": 20, "CAKE_3": 21, "WIND_WHEEL": 22}
CANDY, CAKE = 6, 16
ANIMAL_TYPE, BOSS_TYPE, CANDY_TYPE = 0, 1, 2  # the catalogue's LevelType


def item_goal(kind, amount):
    return f"0_{KIND[kind]}_0_{amount}_0"


def block_goal(kind, amount, id_=0):
    return f"1_1_{kind}_{amount}_{id_}"


def colour_goal(colour, amount):
    return f"1_1_1_{amount}_{colour}"


# number: (board, legend, colours, goals, moves, catalogue type)
LEVELS = {
    # The candy box: two boxes of four candies each, and four candies on the board. The boxes, which
    # never leave, stand on the bottom row, so no cell is fed only through one.
    58: (["#########", "#########", "#########", "##c###c##", "#########", "#########", "##c###c##", "#########", "#A#####A#"],
         {"A": ("CANDY_BOX", 4)}, [BLUE, GREEN, RED, YELLOW], [block_goal(CANDY, 10)], 25, CANDY_TYPE),
    # The cake plate: two plates of three cakes; each cake takes three clears beside it.
    59: (["#########", "#########", "#########", "#########", "#########", "#########", "##A###A##", "#########", "#########"],
         {"A": ("CAKE_3", 3)}, [BLUE, GREEN, PINK], [block_goal(CAKE, 4)], 26, ANIMAL_TYPE),
    # The wind wheel: a few bubbles to start with, the wheels blow the rest.
    60: (["#########", "#########", "o#######o", "#########", "###o#o###", "#########", "o#######o", "#########", "###A#A###"],
         {"A": ("WIND_WHEEL", 5)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BUBBLE", 12)], 27, ANIMAL_TYPE),
    # Pumpkins: a house grows them at every rest, and they spread after a move that breaks none.
    61: (["#########", "#########", "#########", "#########", "#########", "#########", "####A####", "#########", "#########"],
         {"A": ("PUMPKIN_HOUSE", 3)}, [BLUE, GREEN, PINK, YELLOW], [item_goal("PUMPKIN", 14), colour_goal(PINK, 24)], 20,
         ANIMAL_TYPE),
    # Everything together: candies from a box, cakes from a plate, a pumpkin house in the corner.
    62: (["#########", "#########", "###c#c###", "#########", "#c#####c#", "#########", "####H##B#", "#########", "#A#######"],
         {"A": ("CANDY_BOX", 5), "B": ("CAKE_3", 3), "H": ("PUMPKIN_HOUSE", 2)}, [BLUE, GREEN, VIOLET, RED],
         [block_goal(CANDY, 6), block_goal(CAKE, 2), item_goal("PUMPKIN", 4)], 30, CANDY_TYPE),
}


# Pumpkins take blocks off the board without a score: level 61's wins score far less than its goals.
STARS = {61: [40, 60, 80]}

# The tutorial shown at each producer's first level.
TUTORIALS = {
    58: ("tutorial_candy_box", "Clear blocks beside the candy box: it hands out candies!"),
    59: ("tutorial_cake", "Each hit on the plate sends a cake. Clear beside a cake three times!"),
    60: ("tutorial_wind_wheel", "Hit the wind wheel to blow bubbles onto the board!"),
    61: ("tutorial_pumpkin", "The pumpkin house grows pumpkins: break them before they spread!"),
}


def cell(x, y, kind=1, block=0, colour=0, item=(0, 0, 0, 0), bubble=0, level=1):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": list(item),
            "b": [colour, level if block else 0, colour, 0], "i": "0_0", "bb": bubble, "cage": 0, "tI": -1, "tO": -1}


def build(number, shape, legend, colours, goals, moves):
    assert len(shape) == 9 and all(len(r) == 9 for r in shape), number
    rng = random.Random(5800 + number)
    cells = []
    for x in range(9):
        for y in range(9):
            ch = shape[8 - y][x]
            if ch == ".":
                cells.append(cell(x, y, 0))
            elif ch in "#o":
                cells.append(cell(x, y, 1, 1, rng.choice(colours), bubble=1 if ch == "o" else 0))
            elif ch == "c":
                cells.append(cell(x, y, 1, CANDY, 0))
            else:
                kind, level = legend[ch]
                cells.append(cell(x, y, KIND[kind], 0, 0, (0, level, 0, 0)))
    targets = goals + ["1_0_0_0_0"] * (GOAL_SLOTS - len(goals))
    total = sum(int(g.split("_")[3]) for g in goals)
    stars = STARS.get(number, [total * 3, total * 5 + moves * 2, total * 6 + moves * 4])
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}


def main():
    out = ROOT / "assets" / "Levels"
    for n, (shape, legend, colours, goals, moves, _) in LEVELS.items():
        text = json.dumps(build(n, shape, legend, colours, goals, moves), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    cat_file = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
    kinds = json.loads(cat_file.read_text(encoding="utf-8"))["listLevelType"]
    kinds += [ANIMAL_TYPE] * (max(LEVELS) + 1 - len(kinds))
    for n, entry in LEVELS.items():
        kinds[n] = entry[-1]
    cat_file.write_text(json.dumps({"listLevelType": kinds}, separators=(",", ":")), encoding="utf-8")
    tut_file = ROOT / "assets" / "databases" / "TutorialDatabase.json"
    raw = tut_file.read_text(encoding="utf-8")
    tutorials = json.loads(raw)
    entries = [t for t in tutorials["listTutorials"] if t["level"] not in TUTORIALS]
    entries += [{"level": n, "animData": anim, "animCount": 2, "text": text} for n, (anim, text) in TUTORIALS.items()]
    tutorials["listTutorials"] = sorted(entries, key=lambda t: t["level"])
    tut_file.write_text(json.dumps(tutorials, indent=1 if raw.startswith('{\n "') else None, ensure_ascii=False)
                        + ("\n" if raw.endswith("\n") else ""), encoding="utf-8")
    print(f"wrote levels {min(LEVELS)} to {max(LEVELS)}")


if __name__ == "__main__":
    main()
