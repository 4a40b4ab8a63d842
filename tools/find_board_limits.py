#!/usr/bin/env python3
"""Decides whether a board of ROWS x COLS can hold any walk spelling the numeral text.

This is how the walk patterns in puzzle_generator.cpp were found, and how it was shown that the
board one column narrower than each of them holds no walk at all. It is not part of the build:
it needs a satisfiability solver that reads DIMACS files (Debian's `cadical` package), and the
hard cases take long: 4 x 7, 3 x 10 and 5 x 5 were each split into one run per start cell,
and 4 x 7 still took about half an hour per run.

The question put to the solver: is there a walk of 183 cells, one orthogonal step at a time,
and a character for each cell, such that the cell at position t of the walk holds character t
of the text? A cell may be used any number of times but holds one character. The walk's start
is restricted to the top-left quarter of the board (mirroring moves any walk there), or to one
given cell with --start, so that a hard board can be split into one run per start cell.

Prints SAT with the board's characters and the walk as start cell and steps (N, E, S, W), the
form used by the generator's patterns, or UNSAT, or UNKNOWN when the time limit ran out.

usage: find_board_limits.py ROWS COLS [--start ROW,COL] [--timeout SECONDS]
"""

import argparse
import itertools
import os
import subprocess
import sys
import tempfile


def numeral_sequence():
    text = ""
    for n in range(1, 41):
        text += " "
        for value, letters in [(40, "XL"), (10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")]:
            while n >= value:
                text += letters
                n -= value
    return text + " "


def encode(rows, cols, text, start):
    cells = rows * cols
    chars = sorted(set(text))
    count = [0]

    def new_var():
        count[0] += 1
        return count[0]

    at = [[new_var() for _ in range(cells)] for _ in text]  # at[t][v]: walk at v at time t
    holds = [[new_var() for _ in chars] for _ in range(cells)]  # holds[v][k]: v has char k
    clauses = []

    def neighbours(v):
        r, c = divmod(v, cols)
        for nr, nc in ((r - 1, c), (r, c + 1), (r + 1, c), (r, c - 1)):
            if 0 <= nr < rows and 0 <= nc < cols:
                yield nr * cols + nc

    if start is None:
        clauses.append([at[0][v] for v in range(cells)
                        if v // cols <= (rows - 1) // 2 and v % cols <= (cols - 1) // 2])
    else:
        clauses.append([at[0][start[0] * cols + start[1]]])
    # The board is coloured like a chess board and each step changes colour, so the colour of
    # the cell at time t is fixed by the start's colour: one variable for that colour.
    start_colour = new_var()
    for t in range(len(text)):
        for v in range(cells):
            even = (v // cols + v % cols + t) % 2 == 0
            clauses.append([-at[t][v], start_colour if even else -start_colour])
    for t in range(len(text)):
        # At most one cell at a time (sequential counter).
        seen = [new_var() for _ in range(cells)]
        for v in range(cells):
            clauses.append([-at[t][v], seen[v]])
            if v > 0:
                clauses.append([-seen[v - 1], seen[v]])
                clauses.append([-at[t][v], -seen[v - 1]])
        for v in range(cells):
            if t + 1 < len(text):
                clauses.append([-at[t][v]] + [at[t + 1][u] for u in neighbours(v)])
            if t > 0:
                clauses.append([-at[t][v]] + [at[t - 1][u] for u in neighbours(v)])
            clauses.append([-at[t][v], holds[v][chars.index(text[t])]])
    for v in range(cells):
        for a, b in itertools.combinations(range(len(chars)), 2):
            clauses.append([-holds[v][a], -holds[v][b]])
    return count[0], clauses, at


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rows", type=int)
    parser.add_argument("cols", type=int)
    parser.add_argument("--start", help="ROW,COL of the start cell")
    parser.add_argument("--timeout", type=int, default=3600)
    args = parser.parse_args()
    text = numeral_sequence()
    start = tuple(int(x) for x in args.start.split(",")) if args.start else None
    variables, clauses, at = encode(args.rows, args.cols, text, start)

    with tempfile.NamedTemporaryFile("w", suffix=".cnf", delete=False) as cnf:
        cnf.write(f"p cnf {variables} {len(clauses)}\n")
        for clause in clauses:
            cnf.write(" ".join(map(str, clause)) + " 0\n")
    try:
        result = subprocess.run(["cadical", "-q", "-t", str(args.timeout), cnf.name],
                                capture_output=True, text=True).stdout
    finally:
        os.remove(cnf.name)

    if "s UNSATISFIABLE" in result:
        print("UNSAT")
        return 0
    if "s SATISFIABLE" not in result:
        print("UNKNOWN")
        return 1
    true = {int(x) for line in result.splitlines() if line.startswith("v")
            for x in line[1:].split() if int(x) > 0}
    cells = args.rows * args.cols
    walk = [next(v for v in range(cells) if at[t][v] in true) for t in range(len(text))]
    board = ["."] * cells
    for t, v in enumerate(walk):
        board[v] = text[t]
    print("SAT")
    for r in range(args.rows):
        print("|" + "".join(board[r * args.cols:(r + 1) * args.cols]) + "|")
    moves = {(-1, 0): "N", (0, 1): "E", (1, 0): "S", (0, -1): "W"}
    steps = "".join(moves[(b // args.cols - a // args.cols, b % args.cols - a % args.cols)]
                    for a, b in zip(walk, walk[1:]))
    print(f"start {walk[0] // args.cols} {walk[0] % args.cols} steps {steps}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
