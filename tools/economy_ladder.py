#!/usr/bin/env python3
"""When does an average player own each island item?

Plays a new save one level per process with the headless autoplay (the autopilot at the given
skill), reads the save's inventory after every level and prints the level at which each item
entered it, with the price and how it came (cash, gift, chest, video). A level after
which the bonus level is offered (2, 5, 8, ...) is followed by the bonus level, as the autopilot
always takes that offer. Each process gets its own autopilot seed and its own copy of the channel
settings with a fresh seed, so videos do not fill or fail the same way at every level.

    tools/economy_ladder.py [--bin build/src/app/bullrun] [--levels 150] [--skill 0.5]
                            [--runs 4] [--jobs 4] [--seed 1] [--assets assets] [--json out.json]

--runs plays that many saves side by side (different seeds), at most --jobs processes at a time.
Exit code 1 when a run fails (the autoplay's own message is printed).
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def strip_comments(text):
    """The game's content files allow // line comments outside strings."""
    out, in_str, i = [], False, 0
    while i < len(text):
        c = text[i]
        if in_str:
            out.append(c)
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
            out.append(c)
        elif text.startswith("//", i):
            while i < len(text) and text[i] != "\n":
                i += 1
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def read_content(path):
    with open(path, encoding="utf-8") as f:
        return json.loads(strip_comments(f.read()))


def read_save(save_dir):
    with open(os.path.join(save_dir, "savegame.json"), encoding="utf-8") as f:
        return json.load(f)["SaveData100"]


def play_one(args, save_dir, sdk_path, seed, bonus):
    cmd = [args.bin, "--headless", "--autoplay", "1", "--save-dir", save_dir, "--seed", str(seed),
           "--autopilot-skill", str(args.skill), "--sdk-config", sdk_path,
           "--report", os.path.join(save_dir, "report.json")]
    if args.assets:
        cmd += ["--assets", args.assets]
    if bonus:
        cmd.append("--bonus")
    env = dict(os.environ, ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    except OSError as e:
        raise RuntimeError("cannot run %s: %s" % (args.bin, e))
    if p.returncode != 0:
        raise RuntimeError("autoplay failed (%d): %s%s" % (p.returncode, p.stdout[-2000:], p.stderr[-2000:]))
    with open(os.path.join(save_dir, "report.json"), encoding="utf-8") as f:
        levels = json.load(f).get("levels", [])
    if not levels:
        raise RuntimeError("the autoplay reported no level: " + p.stdout[-2000:])
    return levels[0]


def how_it_came(new_items, prices, entry):
    """The level's report says how many items were bought, won in the chest room, given by a
    gift or by an item video; which item came which way is told by price: the buy-item screen
    sells the cheapest item, the chest room's best prize is the cheapest one the cash did not
    cover, a gift draws any item and the video card offers one of the dearest."""
    videos = entry.get("videosByPlacement", {})
    free = (["chest"] * entry.get("itemPrizes", 0) + ["gift"] * videos.get("gift_qelt", 0)
            + ["video"] * videos.get("dj_qelt", 0))
    by_price = sorted(new_items, key=lambda i: prices.get(i, 0))
    bought = min(len(new_items), entry.get("itemsBought", 0))
    ways = {i: "cash" for i in by_price[:bought]}
    for n, i in enumerate(by_price[bought:]):
        ways[i] = free[n] if n < len(free) else "?"
    return ways


def one_run(args, run_index, prices):
    seed = args.seed + 1000 * run_index
    sdk = read_content(os.path.join(args.assets or "assets", "sdk", "sdk.json"))
    with tempfile.TemporaryDirectory(prefix="economy-") as tmp:
        save_dir = os.path.join(tmp, "save")
        os.mkdir(save_dir)
        sdk_path = os.path.join(tmp, "sdk.json")
        owned, bought, bonus, step = [], [], False, 0
        trace = []
        # Levels won: a lost level is played again, a bonus level does not count.
        won = 0
        while won < args.levels:
            step += 1
            if step > 4 * args.levels + 20:
                raise RuntimeError("seed %d: only %d levels won in %d plays; the autopilot keeps losing" % (seed, won, step - 1))
            sdk["seed"] = seed + step
            with open(sdk_path, "w", encoding="utf-8") as f:
                json.dump(sdk, f)
            entry = play_one(args, save_dir, sdk_path, seed + step, bonus)
            save = read_save(save_dir)
            level = entry["level"]
            is_bonus = entry.get("type") == "bonus"
            ids = [s["itemId"] for s in save.get("items", [])]
            new = [i for i in ids if i not in owned]
            ways = how_it_came(new, prices, entry)
            for i in new:
                bought.append({"item": i, "price": prices.get(i), "level": level, "bonus": is_bonus,
                               "cashAfter": save["cash"], "way": ways[i]})
            owned = ids
            trace.append({"level": level, "bonus": is_bonus, "cash": save["cash"], "networth": save["networth"],
                          "income": entry.get("income", 0), "upgradesBought": entry.get("upgradesBought", 0),
                          "chestsOpened": entry.get("chestsOpened", 0), "prizesWon": entry.get("prizesWon", 0),
                          "itemPrizes": entry.get("itemPrizes", 0), "prizeCash": entry.get("prizeCash", 0)})
            if not is_bonus:
                won = save["level"] - 1
            # The autopilot takes the bonus level offered after levels 2, 5, 8, ...
            bonus = not is_bonus and entry["outcome"] == "won" and (level + 1) % 3 == 0
        return {"seed": seed, "purchases": bought, "owned": len(owned), "levels": trace}


def level_won(p):
    """A bonus level's items count for the level won before it."""
    return p["level"] - 1 if p["bonus"] else p["level"]


def summary_table(runs, item_count):
    rows = ["| Seed | First item | First cash purchase | All %d owned | Cash | Gifts | Chests | Videos | Chest visits | Chests opened | Prizes won (items) |" % item_count,
            "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for run in runs:
        ps = run["purchases"]
        ways = [p["way"] for p in ps]
        cash = [level_won(p) for p in ps if p["way"] == "cash"]
        visits = [t for t in run["levels"] if t["chestsOpened"] > 0]
        rows.append("| %d | %s | %s | %s | %d | %d | %d | %d | %d | %d | %d (%d) |" % (
            run["seed"], min((level_won(p) for p in ps), default="-"), min(cash, default="-"),
            max(level_won(p) for p in ps) if run["owned"] == item_count else "-",
            ways.count("cash"), ways.count("gift"), ways.count("chest"), ways.count("video"), len(visits),
            sum(t["chestsOpened"] for t in visits), sum(t["prizesWon"] for t in visits),
            sum(t["itemPrizes"] for t in visits)))
    return "\n".join(rows)


def item_table(runs, items):
    rows = ["| Item | Price | " + " | ".join("seed %d" % r["seed"] for r in runs) + " |",
            "|---|---:|" + "---|" * len(runs)]
    for item in items:
        cells = []
        for run in runs:
            got = [p for p in run["purchases"] if p["item"] == item["internalId"]]
            cells.append("%d %s" % (level_won(got[0]), got[0]["way"]) if got else "-")
        rows.append("| %s | %d | %s |" % (item["internalId"], item["price"], " | ".join(cells)))
    return "\n".join(rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default="build/src/app/bullrun")
    ap.add_argument("--levels", type=int, default=150)
    ap.add_argument("--skill", type=float, default=0.5)
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--assets", default="")
    ap.add_argument("--json", default="")
    ap.add_argument("--markdown", action="store_true", help="also print the level and way of every item, a column a save")
    args = ap.parse_args()
    if args.levels < 1 or args.runs < 1 or args.jobs < 1 or not 0.0 <= args.skill <= 1.0:
        sys.exit("--levels, --runs and --jobs must be at least 1 and --skill within 0..1")
    catalogue = read_content(os.path.join(args.assets or "assets", "catalogue", "items.json"))
    prices = {i["internalId"]: i["price"] for i in catalogue["buyableItems"]}
    try:
        with ThreadPoolExecutor(max_workers=min(args.jobs, args.runs)) as pool:
            runs = list(pool.map(lambda r: one_run(args, r, prices), range(args.runs)))
    except RuntimeError as e:
        sys.exit(str(e))
    for run in runs:
        print("seed %d: %d of %d items owned after %d levels won" % (run["seed"], run["owned"], len(prices), args.levels))
        for p in run["purchases"]:
            where = ("bonus after %d" % (p["level"] - 1)) if p["bonus"] else str(p["level"])
            print("  %-18s %6d  level %-14s %s" % (p["item"], p["price"], where, p["way"]))
    print()
    print(summary_table(runs, len(prices)))
    if args.markdown:
        print()
        print(item_table(runs, catalogue["buyableItems"]))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(runs, f, indent=1)


if __name__ == "__main__":
    main()
