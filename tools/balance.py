#!/usr/bin/env python3
"""The balance table: the autopilot plays levels 1-50 from a new save, several seeds at each
skill, and the table of win rates, run lengths and deaths by cause is printed as Markdown.

    tools/balance.py [--game build/src/app/bullrun] [--seeds 8] [--skills 0.5,1] [--last 50] [--fresh]
                     [--assets DIR]

Each seed is a fresh save in a temporary folder, played through levels 1 to 50 in a row as a
player would (the end flow credits the income, the hub buys upgrades); with --fresh each level
is played alone from a new save instead (a new player's start money, no upgrades). An attempt is won when the runner reaches the
goal without dying; a death loses it whether the autopilot then watched the revive video (and
went on) or the level was played again, so a level's win rate is its wins over its attempts. Run lengths are the seconds played
(the first touch to the end of the goal climb) of the won attempts, wealth the money carried
into the goal.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile


def play(game, skill, seed, attempts, workdir, extra):
    save = os.path.join(workdir, f"save_{skill}_{seed}")
    report = os.path.join(workdir, f"report_{skill}_{seed}.json")
    env = dict(os.environ, ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    subprocess.run([game, "--headless", "--autoplay", str(attempts), "--save-dir", save, "--seed", str(seed),
                    "--autopilot-skill", str(skill), "--report", report] + extra,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    with open(report) as f:
        return json.load(f)["levels"]


def play_fresh(game, skill, seed, last, workdir, extra):
    """Each level alone from a new save: the start money of a new player, no upgrades."""
    levels = []
    for n in range(1, last + 1):
        save = os.path.join(workdir, f"fresh_{skill}_{seed}_{n}")
        report = save + ".json"
        env = dict(os.environ, ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
        subprocess.run([game, "--headless", "--autoplay", "1", "--level", str(n), "--save-dir", save, "--seed", str(seed),
                        "--autopilot-skill", str(skill), "--report", report] + extra,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        with open(report) as f:
            levels += json.load(f)["levels"]
    return levels


def table(levels, last):
    tries, wins = collections.Counter(), collections.Counter()
    seconds, causes = collections.defaultdict(list), collections.defaultdict(collections.Counter)
    wealth = collections.defaultdict(list)
    for l in levels:
        n = l["level"]
        if n > last or l.get("type") == "bonus":  # the bonus level is no track to win or die on
            continue
        tries[n] += 1
        # A death loses the attempt on the track, whether a revive video saved the level or not.
        death = l.get("firstDeath") or (l["cause"] if l["outcome"] != "won" else "")
        if not death:
            wins[n] += 1
            seconds[n].append(l["runSeconds"])
            wealth[n].append(l["wealthAtGoal"])
        else:
            causes[n][death] += 1
    return tries, wins, seconds, causes, wealth


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default=os.path.join(here, "..", "build", "src", "app", "bullrun"))
    ap.add_argument("--seeds", type=int, default=8)
    ap.add_argument("--skills", default="0.5,1")
    ap.add_argument("--last", type=int, default=50)
    ap.add_argument("--fresh", action="store_true",
                    help="play each level alone from a new save (no upgrades) instead of in a row")
    ap.add_argument("--assets", default="", help="play a changed copy of the content (the game's --assets)")
    a = ap.parse_args()
    extra = ["--assets", a.assets] if a.assets else []
    skills = [float(s) for s in a.skills.split(",")]
    attempts = a.last * 2  # enough to reach the last level at a 50 % win rate
    with tempfile.TemporaryDirectory() as work, concurrent.futures.ThreadPoolExecutor(4) as pool:
        if a.fresh:
            jobs = {(k, s): pool.submit(play_fresh, a.game, k, s, a.last, work, extra) for k in skills for s in range(1, a.seeds + 1)}
        else:
            jobs = {(k, s): pool.submit(play, a.game, k, s, attempts, work, extra) for k in skills for s in range(1, a.seeds + 1)}
        results = {k: [l for s in range(1, a.seeds + 1) for l in jobs[(k, s)].result()] for k in skills}
    stats = {k: table(results[k], a.last) for k in skills}
    head = "| level |" + "".join(f" win % at {k:g} | s at {k:g} | wealth at {k:g} | deaths at {k:g} |" for k in skills)
    print(head)
    print("|---:|" + "---:|---:|---:|:---|" * len(skills))
    for n in range(1, a.last + 1):
        row = f"| {n} |"
        for k in skills:
            tries, wins, seconds, causes, wealth = stats[k]
            rate = 100.0 * wins[n] / tries[n] if tries[n] else float("nan")
            secs = sum(seconds[n]) / len(seconds[n]) if seconds[n] else float("nan")
            rich = sum(wealth[n]) / len(wealth[n]) if wealth[n] else float("nan")
            dead = ", ".join(f"{c} {m}" for c, m in causes[n].most_common()) or "-"
            row += f" {rate:.0f} ({wins[n]}/{tries[n]}) | {secs:.1f} | {rich:.0f} | {dead} |"
        print(row)
    for k in skills:
        tries, wins, seconds, causes, _ = stats[k]
        all_secs = [x for v in seconds.values() for x in v]
        total = collections.Counter()
        for c in causes.values():
            total.update(c)
        low = sum(1 for n in range(1, a.last + 1) if tries[n] and wins[n] == 0)
        print(f"\nskill {k:g}: won {sum(wins.values())} of {sum(tries.values())} attempts "
              f"({100.0 * sum(wins.values()) / max(1, sum(tries.values())):.1f} %), levels never won {low}, "
              f"run seconds {min(all_secs):.1f} to {max(all_secs):.1f} (mean {sum(all_secs) / len(all_secs):.1f}), "
              f"deaths: {', '.join(f'{c} {m}' for c, m in total.most_common()) or 'none'}")


if __name__ == "__main__":
    sys.exit(main())
