#!/usr/bin/env python3
"""Writes the skin vocabulary tables as C++ source from the action table text.

Usage: scripts/gen-skin-tables.py <action table text> [output folder]

The input is the Markdown text that lists the skin actions, control types,
window kinds, language text ids and legacy control names. The output folder
(src/skin/vocabulary by default) receives SkinActionTables.cpp and
LegacyControlNameTable.cpp. Run it again and compare with git diff to check
the transcription; it stops with an error when a table's size or id order
does not match what the text itself states.
"""

import os
import re
import sys

ITEM = re.compile(r"(\d+) `([a-z0-9_A-Z]+)`(?: to (\d+) `([a-z0-9_A-Z]+)`)?")


def fail(message):
    sys.exit("gen-skin-tables: " + message)


def expand_range(first_id, first_name, last_id, last_name):
    """'3 `x_1` to 5 `x_3`' gives the ids 3..5 with the names x_1..x_3."""
    prefix = os.path.commonprefix([first_name, last_name]).rstrip("0123456789")
    rest_a, rest_b = first_name[len(prefix):], last_name[len(prefix):]
    suffix = os.path.commonprefix([rest_a[::-1], rest_b[::-1]])[::-1]
    suffix = suffix.lstrip("0123456789")
    num_a = rest_a[: len(rest_a) - len(suffix)]
    num_b = rest_b[: len(rest_b) - len(suffix)]
    if not (num_a.isdigit() and num_b.isdigit()):
        fail(f"cannot expand range {first_name} to {last_name}")
    if int(num_b) - int(num_a) != last_id - first_id:
        fail(f"range {first_id} {first_name} to {last_id} {last_name} does not add up")
    return [(first_id + k, f"{prefix}{int(num_a) + k}{suffix}")
            for k in range(last_id - first_id + 1)]


def parse_items(text):
    items = []
    for m in ITEM.finditer(text):
        if m.group(3):
            items += expand_range(int(m.group(1)), m.group(2), int(m.group(3)), m.group(4))
        else:
            items.append((int(m.group(1)), m.group(2)))
    return items


def find_line(lines, pattern, what):
    rx = re.compile(pattern)
    found = [(i, rx.search(line)) for i, line in enumerate(lines) if rx.search(line)]
    if len(found) != 1:
        fail(f"expected one line with {what}, found {len(found)}")
    return found[0]


def read_actions(lines):
    _, m = find_line(lines, r"The table has (\d+) rows", "the action count")
    count = int(m.group(1))
    _, m = find_line(
        lines,
        r"Id (\d+) is `(\w+)` \(control type (\d+), global\) and id (\d+) is "
        r"the end marker `(\w+)` \(control type (\d+), global\)",
        "the first and last action")
    rows = [None] * count
    rows[int(m.group(1))] = (m.group(2), int(m.group(3)), 0, 1)
    rows[int(m.group(4))] = (m.group(5), int(m.group(6)), 0, 1)

    bullet = re.compile(r"^- `(\w+)` \(type (\d+)\), (.*)$")
    groups = 0
    for line in lines:
        b = bullet.match(line)
        if not b:
            continue
        groups += 1
        control_type = int(b.group(2))
        for segment in b.group(3).split("; "):
            scope, _, body = segment.partition(": ")
            words = [w.strip() for w in scope.split(",")]
            if words[0] not in ("global", "per deck") or words[1:] not in ([], ["label"]):
                fail(f"unknown scope '{scope}' in the {b.group(1)} row")
            is_global = 1 if words[0] == "global" else 0
            is_label = 1 if "label" in words[1:] else 0
            for action_id, name in parse_items(body):
                if not 0 <= action_id < count or rows[action_id] is not None:
                    fail(f"action id {action_id} ({name}) out of range or given twice")
                rows[action_id] = (name, control_type, is_label, is_global)
    if groups == 0:
        fail("no action rows found")
    names = [r[0] for r in rows if r]
    if len(names) != len(set(names)):
        fail("an action name is given twice")
    return rows


def read_control_types(lines):
    row = re.compile(r'^\| (\d+) \| `(\w+)` \| "([^"]*)" \|$')
    types = [(int(m.group(1)), m.group(2), m.group(3))
             for m in (row.match(line) for line in lines) if m]
    if [t[0] for t in types] != list(range(len(types))) or not types:
        fail("control type rows are not numbered 0, 1, 2, ...")
    return [(t[1], t[2]) for t in types]


def read_window_kinds(lines):
    _, m = find_line(lines, r"^Window kinds, `g_windowKindNames`.*?: (.*)$", "the window kinds")
    kinds = parse_items(m.group(1))
    if [k[0] for k in kinds] != list(range(len(kinds))):
        fail("window kinds are not numbered 0, 1, 2, ...")
    return [k[1] for k in kinds]


def read_text_ids(lines):
    _, m = find_line(lines, r"^Language text ids, `g_textIdNames`: (\d+) names", "the text ids")
    line = lines[_]
    count = int(m.group(1))
    body = line.split("The names in id order", 1)[1]
    names = [""] * count
    for text_id, name in parse_items(body):
        if not 0 <= text_id < count or names[text_id]:
            fail(f"text id {text_id} ({name}) out of range or given twice")
        names[text_id] = name
    return names


def backticked(text):
    return re.findall(r"`(\w+)`", text)


def read_legacy_names(lines):
    pairs = []
    _, m = find_line(lines, r"^1\. `decka_` \+ rest and `deckb_` \+ rest become `deck_` \+ rest,"
                     r" for these (\d+) new names: (.*?)\. For example", "the deck-prefix names")
    names = backticked(m.group(2))
    if len(names) != int(m.group(1)):
        fail("deck-prefix name count does not match")
    for name in names:
        if not name.startswith("deck_"):
            fail(f"{name} does not start with deck_")
        rest = name[len("deck_"):]
        pairs.append(("decka_" + rest, "deckb_" + rest, name))

    _, m = find_line(lines, r"^2\. Prefix \+ `_decka` .* for the (\w+) new names (.*?) \(",
                     "the deck-suffix names")
    names = backticked(m.group(2))
    for name in names:
        if not name.endswith("_deck"):
            fail(f"{name} does not end with _deck")
        pairs.append((name + "a", name + "b", name))

    _, m = find_line(lines, r"^3\. `label_` \+ rest \+ `_a` .* for these (\d+) new names: (.*?) \(",
                     "the label names")
    names = backticked(m.group(2))
    if len(names) != int(m.group(1)):
        fail("label name count does not match")
    for name in names:
        pairs.append((name + "_a", name + "_b", name))

    _, m = find_line(lines, r"^4\. (\w+) pairs with the deck letter inside: (.*)$",
                     "the inner-letter pairs")
    for a, b, new in re.findall(r'"(\w+)" and "(\w+)" become `(\w+)`', m.group(2)):
        pairs.append((a, b, new))

    _, m = find_line(lines, r"The map holds (\d+) pairs", "the pair count")
    if len(pairs) != int(m.group(1)):
        fail(f"found {len(pairs)} legacy pairs, the text says {m.group(1)}")
    return pairs


HEADER = ("// Generated by scripts/gen-skin-tables.py from the action table text.\n"
          "// Do not edit; change the text and run the script again.\n")


def c_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_actions(path, actions, control_types, window_kinds, text_ids):
    out = [HEADER, '#include "skin/vocabulary/SkinActions.h"\n\n']
    out.append("const TQVSkinAction g_skinActions[kSkinActionCount] = {\n")
    for action_id, row in enumerate(actions):
        name, control_type, is_label, is_global = row if row else ("", 0, 0, 1)
        out.append(f"    {{{c_text(name)}, {control_type}, {is_label}, {is_global}}},"
                   f"  // {action_id}\n")
    out.append("};\n\n")
    out.append("const char* const g_controlTypeNames[kControlTypeCount] = {\n")
    out += [f"    {c_text(k)},\n" for k, _ in control_types]
    out.append("};\n\n")
    out.append("const char* const g_controlTypeDisplayNames[kControlTypeCount] = {\n")
    out += [f"    {c_text(d)},\n" for _, d in control_types]
    out.append("};\n\n")
    out.append("const char* const g_windowKindNames[kWindowKindCount] = {\n")
    out += [f"    {c_text(k)},\n" for k in window_kinds]
    out.append("};\n\n")
    out.append("const char* const g_textIdNames[kTextIdCount] = {\n")
    out += [f"    {c_text(n)},  // {i}\n" for i, n in enumerate(text_ids)]
    out.append("};\n")
    write(path, "".join(out))


def write_legacy(path, pairs):
    out = [HEADER, '#include "skin/vocabulary/LegacyControlNames.h"\n\n']
    out.append("const TQVLegacyControlName g_legacyControlNames[kLegacyControlNameCount] = {\n")
    out += [f"    {{{c_text(a)}, {c_text(b)}, {c_text(n)}}},\n" for a, b, n in pairs]
    out.append("};\n")
    write(path, "".join(out))


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out_dir = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src", "skin", "vocabulary")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    actions = read_actions(lines)
    control_types = read_control_types(lines)
    window_kinds = read_window_kinds(lines)
    text_ids = read_text_ids(lines)
    pairs = read_legacy_names(lines)
    write_actions(os.path.join(out_dir, "SkinActionTables.cpp"),
                  actions, control_types, window_kinds, text_ids)
    write_legacy(os.path.join(out_dir, "LegacyControlNameTable.cpp"), pairs)
    print(f"{len(actions)} actions, {len(control_types)} control types, "
          f"{len(window_kinds)} window kinds, {len(text_ids)} text ids, "
          f"{len(pairs)} legacy pairs")


if __name__ == "__main__":
    main()
