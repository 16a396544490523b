"""What the level-authoring scripts (scripts/author_*.py) have in common: the kind numbers, the goal
strings, the cell records and the board walk that turn a drawn board into a level, and the writers
of the level files, the level catalogue and the tutorial database.

A board is drawn top row first, one character a cell, at most 9 rows of at most 9 columns (missing
rows are holes at the bottom, missing columns holes at the right): '#' is a cell with a random
block, '.' a hole, and, where a script asks for it, 'o' a bubble over a random block. Every other
character is the script's own, and a function of the script makes its cell.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LEVELS_DIR = ROOT / "assets" / "Levels"
CATALOGUE = ROOT / "assets" / "LevelsInfo" / "LevelsInfoFile.json"
TUTORIALS = ROOT / "assets" / "databases" / "TutorialDatabase.json"
SIZE = 9
GOAL_SLOTS = 4
NO_GOAL = "1_0_0_0_0"
BLUE, GREEN, PINK, VIOLET, RED, YELLOW = range(6)
ANIMAL_LEVEL, BOSS_LEVEL, CANDY_LEVEL = 0, 1, 2  # the catalogue's level types
# Cell kinds (a cell's item) and block kinds, by name.
CELL = {"FLOWER": 2, "LEAF": 3, "PUMPKIN": 4, "BUBBLE": 5, "BOSS": 6, "CHAIN": 8, "BOX": 9, "NEST_BALLOON": 10,
        "ICE": 11, "CAGE_BIG": 12, "GHOST_HOUSE": 13, "CHOCOLATE": 14, "HIVE": 15, "BOSS_MINI": 16,
        "JELLY_BOX": 17, "PUMPKIN_HOUSE": 19, "CANDY_BOX": 20, "CAKE_3": 21, "WIND_WHEEL": 22, "EGG_NEST": 23}
BLOCK = {"NORMAL": 1, "CANDY": 6, "EGG": 7, "ANIMAL": 8, "ANIMAL_BIG": 9, "BALLOON": 10, "GHOST": 11, "HAT": 12,
         "BOMB_TIME": 13, "CHANGE_COLOR": 14, "BISCUIT": 15, "CAKE": 16, "CANDY_SHIELD": 17, "JELLY_BIRD": 18,
         "CLOUD": 19, "GHOST_GREEN": 20}


def item_goal(kind, amount, id_=0):
    """Clear `amount` cell items of a kind named in CELL (of the given ID)."""
    return f"0_{CELL[kind]}_0_{amount}_{id_}"


def block_goal(kind, amount, id_=0):
    """Clear `amount` blocks of a kind named in BLOCK (of the given ID)."""
    return f"1_1_{BLOCK[kind]}_{amount}_{id_}"


def colour_goal(colour, amount):
    """Clear `amount` normal blocks of a colour."""
    return block_goal("NORMAL", amount, colour)


def goal_amount(goal):
    return int(goal.split("_")[3])


def plain_stars(goals, moves):
    """Star scores from the goals' total and the moves, as most levels have them."""
    total = sum(map(goal_amount, goals))
    return [total * 3, total * 5 + moves * 2, total * 6 + moves * 4]


def cell(x, y, kind=1, block=0, colour=0, *, level=1, block_anchor=0, item=(0, 0, 0, 0), bubble=0, cage=0,
         t_in=-1, t_out=-1):
    """A cell record: kind 0 is a hole, block 0 no block (its level is then 0); `item` is the cell
    item's (id, level, 0, anchor), `block_anchor` 1 on the anchor cell of a 2 by 2 block."""
    return {"p": f"{x}_{y}", "type": f"{kind}_{block}", "c": list(item),
            "b": [colour, level if block else 0, colour, block_anchor], "i": "0_0", "bb": bubble, "cage": cage,
            "tI": t_in, "tO": t_out}


class Board:
    """A drawn board: at(x, y) is its character, '.' outside it."""

    def __init__(self, number, shape, full=False):
        if full:
            assert len(shape) == SIZE and all(len(r) == SIZE for r in shape), number
        else:
            assert len(shape) <= SIZE and all(len(r) == len(shape[0]) <= SIZE for r in shape), number
        self.rows = {SIZE - 1 - k: row for k, row in enumerate(shape)}

    def at(self, x, y):
        row = self.rows.get(y, "")
        return row[x] if 0 <= x < len(row) else "."

    def anchor(self, x, y):
        """1 if (x, y) is the lower left cell of the square its character fills, else 0."""
        ch = self.at(x, y)
        return 1 if self.at(x - 1, y) != ch and self.at(x, y - 1) != ch else 0


def build_cells(number, shape, colours, seed, place, full=False, bubbles=False):
    """The cells of a drawn board, column by column as the editor writes them. Random blocks take
    their colours from random.Random(seed) in that order; place(x, y, ch, board, rng) makes the cell
    of every character but '#', '.' (and 'o' if bubbles)."""
    board = Board(number, shape, full)
    rng = random.Random(seed)
    cells = []
    for x in range(SIZE):
        for y in range(SIZE):
            ch = board.at(x, y)
            if ch == ".":
                cells.append(cell(x, y, 0))
            elif ch == "#" or (bubbles and ch == "o"):
                cells.append(cell(x, y, 1, BLOCK["NORMAL"], rng.choice(colours), bubble=1 if ch == "o" else 0))
            else:
                cells.append(place(x, y, ch, board, rng))
    return cells


def level(moves, stars, cells, goals):
    """A level record, members in the order the editor writes them; the goals fill the goal slots."""
    assert len(goals) <= GOAL_SLOTS, goals
    return {"limitMove": moves, "starsScore": stars, "level": 0, "cellsData": cells,
            "targets": list(goals) + [NO_GOAL] * (GOAL_SLOTS - len(goals))}


def write_level(number, record):
    LEVELS_DIR.mkdir(parents=True, exist_ok=True)
    text = json.dumps(record, separators=(",", ":"), ensure_ascii=False)
    (LEVELS_DIR / f"Level_{number}.json").write_text(text, encoding="utf-8")


def update_catalogue(last, types=None):
    """Makes the catalogue's level-type list reach level `last` (the entries it adds are plain
    levels) and sets the entries of `types` (level: type); every other entry stays as it is."""
    catalogue = json.loads(CATALOGUE.read_text(encoding="utf-8")) if CATALOGUE.exists() else {}
    kinds = catalogue.get("listLevelType", [])
    kinds += [ANIMAL_LEVEL] * (last + 1 - len(kinds))
    for n, kind in (types or {}).items():
        kinds[n] = kind
    catalogue["listLevelType"] = kinds
    CATALOGUE.parent.mkdir(parents=True, exist_ok=True)
    CATALOGUE.write_text(json.dumps(catalogue, separators=(",", ":")), encoding="utf-8")


def write_tutorials(tutorials, owned=None):
    """Puts `tutorials` (level: (animation, text)) in the tutorial database in place of every entry
    of the levels in `owned` (by default the levels of `tutorials`); the others stay. The file keeps
    its last line as it had it."""
    owned = set(tutorials if owned is None else owned)
    raw = TUTORIALS.read_text(encoding="utf-8")
    db = json.loads(raw)
    entries = [t for t in db["listTutorials"] if t["level"] not in owned]
    entries += [{"level": n, "animData": anim, "animCount": 2, "text": text} for n, (anim, text) in tutorials.items()]
    db["listTutorials"] = sorted(entries, key=lambda t: t["level"])
    TUTORIALS.write_text(json.dumps(db, indent=1, ensure_ascii=False) + ("\n" if raw.endswith("\n") else ""),
                         encoding="utf-8")
