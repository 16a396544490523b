#!/usr/bin/env python3
"""Writes the built-in levels that bring in the special-behaviour blocks (assets/Levels/Level_63.json
to Level_67.json) and their entries in the level catalogue; nothing else is touched.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
'o' a bubble over a random block, and the letters of the level's legend for cells with a special
block: (block kind, level, colour), colour None for a random level colour. The blocks are drawn
from a fixed seed, so running the script again gives the same files.
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import ANIMAL_LEVEL, BLOCK, BLUE, CANDY_LEVEL, GREEN, PINK, RED, VIOLET, YELLOW, \
    block_goal, build_cells, cell, colour_goal, goal_amount, item_goal, level, update_catalogue, write_level

FIRST, LAST = 63, 67

def bubble_goal(amount):
    return item_goal("BUBBLE", amount)

# number: (board, legend, colours, goals, moves, catalogue kind). Time bombs come in colour 0 when
# they are replaced, so every level with bombs has blue among its colours.
LEVELS = {
    63: (["#########", "#########", "##B###B##", "#########", "#########", "#########", "#########", "#########",
          "#########"],
         {"B": ("BOMB_TIME", 1, BLUE)}, [BLUE, GREEN, RED, YELLOW],
         [colour_goal(GREEN, 46), colour_goal(RED, 46)], 40, ANIMAL_LEVEL),
    64: (["#########", "#C#####C#", "#########", "###C#C###", "#########", "#C#####C#", "#########", "#########",
          "#########"],
         {"C": ("CHANGE_COLOR", 1, None)}, [BLUE, GREEN, PINK, VIOLET],
         [colour_goal(PINK, 40), colour_goal(VIOLET, 40)], 28, ANIMAL_LEVEL),
    65: (["#########", "#########", "#########", "#########", "#########", "#S##S##S#", "#########", "S##S#S##S",
          "#########"],
         {"S": ("CANDY_SHIELD", 2, 0)}, [BLUE, GREEN, RED, YELLOW],
         [block_goal("CANDY", 7), colour_goal(YELLOW, 20)], 24, CANDY_LEVEL),
    66: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "KKKKKKKKK",
          "#########"],
         {"K": ("BISCUIT", 2, 0)}, [BLUE, GREEN, VIOLET, YELLOW],
         [block_goal("BISCUIT", 9)], 34, ANIMAL_LEVEL),
    67: (["#########", "#########", "##L###L##", "#########", "####B####", "#########", "#########", "#########",
          "#########"],
         {"L": ("CLOUD", 1, 0), "B": ("BOMB_TIME", 1, BLUE)}, [BLUE, GREEN, PINK, RED],
         [bubble_goal(8), colour_goal(PINK, 25)], 40, ANIMAL_LEVEL),
}

def build(number, shape, legend, colours, goals, moves):
    def place(x, y, ch, board, rng):
        kind, level_, colour = legend[ch]
        return cell(x, y, 1, BLOCK[kind], rng.choice(colours) if colour is None else colour, level=level_)
    cells = build_cells(number, shape, colours, 6300 + number, place, bubbles=True)
    total = sum(map(goal_amount, goals))
    # A cleared goal block scores a point and a move left ten: a win reaches the first star.
    stars = [total, total * 2 + moves * 2, total * 3 + moves * 4]
    return level(moves, stars, cells, goals)

def main():
    assert set(LEVELS) == set(range(FIRST, LAST + 1))
    for n, entry in LEVELS.items():
        write_level(n, build(n, *entry[:5]))
    # Levels between the last catalogued one and these are other packages' to describe.
    update_catalogue(LAST, {n: entry[5] for n, entry in LEVELS.items()})
    print(f"wrote levels {FIRST} to {LAST}")

if __name__ == "__main__":
    main()
