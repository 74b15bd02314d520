#!/usr/bin/env python3
"""Lists the include edges between the folders of a library and fails on a cycle.

    scripts/include-cycles.py [root]      (root defaults to core/)

A folder is a top-level folder of the root with its linux/ part (capture/linux counts as
capture); an edge is an #include "folder/..." in a file of another folder."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'core')
include = re.compile(r'\s*#\s*include\s+"([^"/]+)/[^"]+"')
edges = {}
for folder, _, files in os.walk(root):
    for name in files:
        if not name.endswith(('.h', '.cpp')):
            continue
        path = os.path.join(folder, name)
        source = os.path.relpath(path, root).split(os.sep)[0]
        with open(path, errors='ignore') as f:
            for line in f:
                m = include.match(line)
                if m and m.group(1) != source and os.path.isdir(os.path.join(root, m.group(1))):
                    edges.setdefault(source, {}).setdefault(m.group(1), []).append(os.path.relpath(path, root))

for source in sorted(edges):
    for target in sorted(edges[source]):
        print(f'{source} -> {target} ({len(edges[source][target])} files)')

# Depth-first search; a back edge closes a cycle.
state = {}
cycles = []
def visit(node, trail):
    state[node] = 'open'
    for target in sorted(edges.get(node, {})):
        if state.get(target) == 'open':
            cycles.append(trail[trail.index(target):] + [target])
        elif target not in state:
            visit(target, trail + [target])
    state[node] = 'done'
for node in sorted(edges):
    if node not in state:
        visit(node, [node])
for cycle in cycles:
    print('cycle: ' + ' -> '.join(cycle))
    for a, b in zip(cycle, cycle[1:]):
        for path in edges[a][b]:
            print(f'    {path} includes {b}/')
sys.exit(1 if cycles else 0)
