#!/usr/bin/env python3
"""Writes the minigame's stand-in stages, data/rovezo/index.json and
normal.json, under assets/full_cmp. Run by hand after changing the layout:

    python3 tools/rovezo_stages.py

The play stage climbs in levels 30 units apart (a single jump rises 36):
even levels hang from the left wall, odd ones from the right, so each jump
across the middle gap reaches the next level and a missed one falls back a
level (well under the deadly fall). Past the giant's body the route goes up
a narrow column at the left wall, fenced by obstacles, to a bridge from whose
end the runner drops onto the giant's head.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "full_cmp", "data", "rovezo")


PLATFORM_BLOCKS = 1229  # besides the ground


def block(seg, top, bottom):
    assert top < bottom
    return {"Segment": seg, "Top": top, "Bottom": bottom}


def index_stage():
    return {
        "Height": 184,
        "Platforms": [block(s, 0, 20) for s in range(51)],
        "Obstacles": [],
        "Flowers": [],
        "Papers": [],
        "Oriha": {"Left": 999, "Top": 9999},
    }


def normal_stage():
    platforms = [block(s, 0, 20) for s in range(50)]
    obstacles = []
    flowers = []
    papers = []
    wide = {6, 10, 14, 20, 24, 30, 34, 40}  # even levels with a bumper at their end
    flower_levels = {8, 18, 28, 38}
    paper_levels = {13, 31}
    pillars = 0
    for k in range(1, 47):
        top = 20 + 30 * k
        thick = 2 if k % 5 == 0 else 3
        if k % 2 == 0:
            last = 26 if k in wide else 21
            for s in range(0, last + 1):
                platforms.append(block(s, top - thick, top))
            if k in wide:
                obstacles.append(block(26, top, top + 9))
            if k in flower_levels:
                # The flower lies behind a wall, off the route.
                obstacles.append(block(5, top, top + 10))
                flowers.append({"Left": 0, "Top": top})
            if k % 4 == 0 and pillars < 13:
                platforms.append(block(0, top - thick - 31, top - thick))
                pillars += 1
        else:
            for s in range(28, 51):
                platforms.append(block(s, top - thick, top))
            if k in paper_levels:
                obstacles.append(block(38, top, top + 10))
                papers.append({"Left": 118, "Top": top})
            if k % 4 == 1 and k > 1 and pillars < 26:
                platforms.append(block(49, top - thick - 31, top - thick))
                pillars += 1
    # Bumpers short of the walls on two low levels.
    obstacles.append(block(4, 80, 89))      # level 2 (top 80)
    obstacles.append(block(44, 110, 119))   # level 3 (top 110)
    # The column past the giant's body, each ledge fenced by an obstacle.
    for j in range(14):
        top = 1430 + 28 * j
        for s in range(0, 7):
            platforms.append(block(s, top - 3, top))
        obstacles.append(block(7, top, top + 10))
    # The bridge whose end overhangs the giant's head.
    for s in range(0, 20):
        platforms.append(block(s, 1820, 1822))
    # More pillars under the wall ends of the ledges, up to the block count.
    extra = [(0, k) for k in range(2, 47, 4)] + [(49, k) for k in range(3, 47, 4)]
    extra.sort(key=lambda e: e[1])
    while len(platforms) - 50 < PLATFORM_BLOCKS:
        seg, k = extra.pop(0)
        top = 20 + 30 * k - (2 if k % 5 == 0 else 3)
        platforms.append(block(seg, top - 31, top))
    return {
        "Height": 1850,
        "Platforms": platforms,
        "Obstacles": obstacles,
        "Flowers": flowers,
        "Papers": papers,
        "Oriha": {"Left": 6, "Top": 1475},
    }


def write(name, stage):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(stage, f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("index", index_stage())
    n = normal_stage()
    write("normal", n)
    print("platforms", len(n["Platforms"]), "obstacles", len(n["Obstacles"]),
          "flowers", len(n["Flowers"]), "papers", len(n["Papers"]))
