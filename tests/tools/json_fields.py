"""Reads JSON lines on standard input and prints each object's fields in their order, one line
per object: key=value, separated by blanks. A string value is "s" and the hex digits of its
UTF-8 form, so that any text survives the trip back; any other value is printed as compact JSON.

Strict on purpose: the input must be UTF-8 and every line one JSON object with no duplicate
key; control characters in strings are refused, as the JSON grammar has it. Anything else
ends the script with status 1 and the reason on standard error.
"""
import json
import sys


class Fields(list):
    """An object's (key, value) pairs in their order, duplicates kept."""


def field(key, value):
    if isinstance(value, str):
        return key + "=s" + value.encode("utf-8").hex()
    return key + "=" + json.dumps(value, separators=(",", ":"))


def main():
    try:
        text = sys.stdin.buffer.read().decode("utf-8")
    except UnicodeDecodeError as error:
        sys.exit("not UTF-8: " + str(error))
    if text and not text.endswith("\n"):
        sys.exit("the last line has no line end")
    for number, line in enumerate(text.split("\n")[:-1] if text else [], 1):
        try:
            pairs = json.loads(line, object_pairs_hook=Fields)
        except ValueError as error:
            sys.exit("line %d is not JSON: %s" % (number, error))
        if not isinstance(pairs, Fields):
            sys.exit("line %d is not a JSON object" % number)
        keys = [key for key, _ in pairs]
        if len(set(keys)) != len(keys):
            sys.exit("line %d repeats a key" % number)
        print(" ".join(field(key, value) for key, value in pairs))


main()
