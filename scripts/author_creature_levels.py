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
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import BLOCK, BLUE, CELL, GREEN, PINK, RED, VIOLET, YELLOW, block_goal, build_cells, cell, \
    goal_amount, item_goal, level, update_catalogue, write_level, write_tutorials

FIRST, LAST = 45, 51
CAT, DOG, OWL = range(3)
BEAR, HIPPO, ELEPHANT = range(3)
BASIC_EGG = 6
BIG_BLOCKS = {"ANIMAL_BIG"}
BIG_ITEMS = {"CAGE_BIG", "FLOWER"}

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

def build(number, shape, legend, colours, goals, moves):
    def place(x, y, ch, board, rng):
        entry = legend[ch]
        if entry[0] == "block":
            _, kind, id_, level_ = entry
            anchor = board.anchor(x, y) if kind in BIG_BLOCKS else 0
            return cell(x, y, 1, BLOCK[kind], id_, level=level_, block_anchor=anchor)
        _, kind, level_, id_, holds_block = entry
        anchor = board.anchor(x, y) if kind in BIG_ITEMS else 0
        colour = rng.choice(colours) if holds_block else 0
        return cell(x, y, CELL[kind], 1 if holds_block else 0, colour, item=(id_, level_, 0, anchor),
                    cage=1 if kind == "CAGE_BIG" else 0)
    cells = build_cells(number, shape, colours, 4500 + number, place, full=True)
    total = sum(map(goal_amount, goals))
    stars = [moves * 3, moves * 5 + total * 2, moves * 7 + total * 4]
    return level(moves, stars, cells, goals)

def main():
    for n, (shape, legend, colours, goals, moves, _) in LEVELS.items():
        write_level(n, build(n, shape, legend, colours, goals, moves))
    update_catalogue(LAST)  # only pads: other entries stay as they are
    # Every tutorial of these levels is this script's.
    write_tutorials({n: tut for n, (*_, tut) in LEVELS.items() if tut}, owned=range(FIRST, LAST + 1))
    print(f"wrote levels {FIRST} to {LAST}")

if __name__ == "__main__":
    main()
