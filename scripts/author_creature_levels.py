#!/usr/bin/env python3
"""Writes the built-in levels that bring in the creatures (assets/Levels/Level_45.json to
Level_51.json), their tutorials in assets/databases/TutorialDatabase.json, and pads the level
catalogue to cover them. Only these levels and their entries are touched, so it can be run again
after merges.

A board is drawn top row first, one character a cell: '#' a random block, '.' a hole, and the
letters of the level's legend. A legend entry is ("block", kind, id, level) for a creature block,
("item", kind, level, id, block) for a cell item (block True puts a random block under it, as a
chain holds one). Letters of a 2 by 2 block or item fill its square; the lower left cell is its
anchor. Blocks are drawn from a fixed seed, so running the script again gives the same files.
"""
import json
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from author_obstacle_levels import GOAL_SLOTS, KIND as OBSTACLE_KIND, colour_goal  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
FIRST, LAST = 45, 51
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
CAT, DOG, OWL = range(3)
BEAR, HIPPO, ELEPHANT = range(3)
BASIC_EGG = 6
BLOCK = {"NORMAL": 1, "EGG": 7, "ANIMAL": 8, "ANIMAL_BIG": 9, "JELLY_BIRD": 18}
CELL = dict(OBSTACLE_KIND, ICE=11, EGG_NEST=23)
BIG_BLOCKS = {"ANIMAL_BIG"}
BIG_ITEMS = {"CAGE_BIG", "FLOWER"}

def block_goal(kind, amount, id_=0):
    return f"1_1_{BLOCK[kind]}_{amount}_{id_}"

def item_goal(kind, amount, id_=0):
    return f"0_{CELL[kind]}_0_{amount}_{id_}"

# number: (board, legend, colours, goals, moves, tutorial or None)
LEVELS = {
    # Cats fall as the blocks under them are cleared; each is rescued on the bottom row.
    45: (["#########", "#########", "#########", "#C#####C#", "####C####", "#########", "#########",
          "#########", "#########"],
         {"C": ("block", "ANIMAL", CAT, 1)}, [BLUE, GREEN, RED, YELLOW], [block_goal("ANIMAL", 3, CAT)], 40,
         ("tutorial_animal", "Clear below the cats to bring them down!")),
    # A bear and a hippo need both columns under them cleared.
    46: (["#########", "#########", "##BB#HH##", "##BB#HH##", "#########", "#########", "#########",
          "#########", "#########"],
         {"B": ("block", "ANIMAL_BIG", BEAR, 1), "H": ("block", "ANIMAL_BIG", HIPPO, 1)},
         [BLUE, GREEN, PINK, YELLOW], [block_goal("ANIMAL_BIG", 1, BEAR), block_goal("ANIMAL_BIG", 1, HIPPO)], 17,
         ("tutorial_big_animal", "Big animals need two columns cleared!")),
    # Owls frozen in ice along the bottom: break the ice, then bring each owl down.
    47: (["#########", "#########", "#########", "#########", "#########", "#########", "#########",
          "#########", "##I#I#I##"],
         {"I": ("item", "ICE", 1, OWL, False)}, [BLUE, GREEN, VIOLET, RED], [block_goal("ANIMAL", 3, OWL)], 29,
         ("tutorial_ice", "Clear beside the ice to free the owl!")),
    # Eggs crack beside a clear of their colour; the basic eggs crack beside any clear.
    48: (["#########", "#########", "#########", "##E#B#E##", "#########", "#B#####B#", "#########",
          "##E#B#E##", "#########"],
         {"E": ("block", "EGG", PINK, 2), "B": ("block", "EGG", BASIC_EGG, 2)}, [BLUE, GREEN, PINK, RED],
         [block_goal("EGG", 8)], 38,
         ("tutorial_egg", "Two clears beside an egg hatch it!")),
    # Jelly birds merge with touching birds of their level: tap them to lose a level.
    49: (["#########", "#########", "##JJ#JJ##", "#########", "#########", "###JJJ###", "#########",
          "#########", "#########"],
         {"J": ("block", "JELLY_BIRD", 0, 2)}, [BLUE, GREEN, RED, YELLOW], [block_goal("JELLY_BIRD", 3)], 25,
         ("tutorial_jelly_bird", "Tap touching jelly birds to merge them!")),
    # All together, over the first obstacles: a chained dog, a cat in ice, eggs beside boxes.
    50: (["#C#####D#", "#########", "###E#E###", "#########", "#########", "#########", "#########",
          "AAA#I#AAA", "#K##K##K#"],
         {"C": ("block", "ANIMAL", CAT, 1), "D": ("block", "ANIMAL", DOG, 1), "E": ("block", "EGG", BASIC_EGG, 2),
          "I": ("item", "ICE", 1, CAT, False), "A": ("item", "BOX", 1, 6, False), "K": ("item", "CHAIN", 1, 0, True)},
         [BLUE, GREEN, PINK, RED],
         [block_goal("ANIMAL", 2, CAT), block_goal("ANIMAL", 1, DOG), block_goal("EGG", 2), item_goal("BOX", 6, 6)],
         46, None),
    # Egg nests hand out a basic egg for every clear beside them.
    51: (["#########", "#########", "#########", "#########", "#########", "##N###N##", "#########",
          "#########", "#########"],
         {"N": ("item", "EGG_NEST", 4, 0, False)}, [BLUE, GREEN, PINK, YELLOW], [block_goal("EGG", 6)], 26,
         ("tutorial_egg_nest", "Each clear beside a nest sends an egg!")),
}

def cell(x, y, kind=1, block=0, block_data=(0, 0, 0, 0), item=(0, 0, 0, 0), cage=0):
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": list(item), "b": list(block_data), "i": "0_0",
            "bb": 0, "cage": cage, "tI": -1, "tO": -1}

def build(number, shape, legend, colours, goals, moves):
    assert len(shape) == 9 and all(len(r) == 9 for r in shape), number
    rng = random.Random(4500 + number)
    rows = {8 - k: row for k, row in enumerate(shape)}
    at = lambda x, y: rows[y][x] if 0 <= x < 9 and 0 <= y < 9 else "."
    anchor = lambda x, y, ch: 1 if at(x - 1, y) != ch and at(x, y - 1) != ch else 0
    cells = []
    for x in range(9):
        for y in range(9):
            ch = at(x, y)
            if ch == ".":
                cells.append(cell(x, y, 0))
                continue
            if ch == "#":
                c = rng.choice(colours)
                cells.append(cell(x, y, 1, 1, (c, 1, c, 0)))
                continue
            entry = legend[ch]
            if entry[0] == "block":
                _, kind, id_, level = entry
                a = anchor(x, y, ch) if kind in BIG_BLOCKS else 0
                cells.append(cell(x, y, 1, BLOCK[kind], (id_, level, id_, a)))
                continue
            _, kind, level, id_, holds_block = entry
            a = anchor(x, y, ch) if kind in BIG_ITEMS else 0
            c = rng.choice(colours) if holds_block else 0
            cells.append(cell(x, y, CELL[kind], 1 if holds_block else 0, (c, 1 if holds_block else 0, c, 0),
                              (id_, level, 0, a), cage=1 if kind == "CAGE_BIG" else 0))
    targets = goals + ["1_0_0_0_0"] * (GOAL_SLOTS - len(goals))
    total = sum(int(g.split("_")[3]) for g in goals)
    stars = [moves * 3, moves * 5 + total * 2, moves * 7 + total * 4]
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells, "targets": targets}

def write_tutorials():
    path = ROOT / "assets" / "databases" / "TutorialDatabase.json"
    text = path.read_text(encoding="utf-8")
    db = json.loads(text)
    kept = [t for t in db["listTutorials"] if not FIRST <= t["level"] <= LAST]
    ours = [{"level": n, "animData": tut[0], "animCount": 2, "text": tut[1]}
            for n, (*_, tut) in LEVELS.items() if tut]
    db["listTutorials"] = sorted(kept + ours, key=lambda t: t["level"])
    end = "\n" if text.endswith("\n") else ""  # as the file had it
    path.write_text(json.dumps(db, indent=1, ensure_ascii=False) + end, encoding="utf-8")

def main():
    out = ROOT / "assets" / "Levels"
    for n, (shape, legend, colours, goals, moves, _) in LEVELS.items():
        text = json.dumps(build(n, shape, legend, colours, goals, moves), separators=(",", ":"), ensure_ascii=False)
        (out / f"Level_{n}.json").write_text(text, encoding="utf-8")
    cat_file = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
    kinds = json.loads(cat_file.read_text(encoding="utf-8"))["listLevelType"]
    kinds += [0] * (LAST + 1 - len(kinds))  # only pads: other entries stay as they are
    cat_file.write_text(json.dumps({"listLevelType": kinds}, separators=(",", ":")), encoding="utf-8")
    write_tutorials()
    print(f"wrote levels {FIRST} to {LAST}")

if __name__ == "__main__":
    main()
