#!/usr/bin/env python3
"""The house's include rules, checked: layout_check.py ROOT

Reads every #include "..." of the C++ tree, the imports of the page's
modules (web/js/*.js) and of its Python test drivers (web/*.py, imports
inside functions too), and fails, naming the file and line, where

- a file includes a folder that its floor may not include (the table below,
  which the README's layout section describes), or
- files include or import each other through any chain (a header and its
  own source file are one component; a program's folder is one component).

Prints one line a fault and exits 1, or says what it read and exits 0.
"""
import os
import re
import sys

PROGRAMS = ('blockcast', 'vectorcast', 'sectorcast', 'bspcast', 'objectcast', 'polycast',
            'voxelgrid', 'voxelmouse', 'voxelcave')

# What each floor may include besides itself, the standard library and
# graphics/window.h (which every floor may include): folders, by prefix.
WINGS = ('graphics/canvas', 'graphics/plan', 'graphics/shell')
BACKENDS = ('graphics/sdl', 'graphics/memory', 'graphics/web')
RULES = [
    # (floor, what it may include)
    ('io', ()),
    ('graphics/canvas', ('io',)),
    ('graphics/plan', ('graphics/canvas', 'io')),
    ('graphics/shell', ('graphics/canvas', 'graphics/plan', 'io')),
] + [(b, WINGS + ('io',)) for b in BACKENDS] + [
    ('common', ('graphics/plan', 'io')),
] + [(p, ('graphics/plan', 'common', 'io')) for p in PROGRAMS] + [
    ('graphics', ()),  # window.h alone: a leaf
]
# The top floor, which may include anything: the tools, the tests and the
# page's WebAssembly entry.
TOP = ('tools', 'tests', 'web')
SKIP = {'.git', 'node_modules'}
CPP = ('.h', '.cpp', '.in', '.c')


def floor_of(path):
    """The floor a file lives on: the longest folder of RULES or TOP holding it."""
    best = None
    for floor, _ in RULES:
        if path.startswith(floor + '/') and (best is None or len(floor) > len(best)):
            best = floor
    if best is None and path.split('/')[0] in TOP:
        return 'top'
    return best


def allowed(floor, target):
    if floor == 'top' or target == 'graphics/window.h':
        return True
    if target.startswith(floor + '/') and floor_of(target) == floor:
        return True
    for f, may in RULES:
        if f == floor:
            return any(target.startswith(m + '/') for m in may)
    return False


def component(path):
    """A header and its source are one; a program's folder is one."""
    top = path.split('/')[0]
    if top in PROGRAMS and path.count('/') == 1:
        return top
    return os.path.splitext(path)[0]


def read_tree(root):
    files = []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIP and not d.startswith('build'))
        for name in sorted(names):
            files.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/'))
    return files


def edges_of(root, files):
    """(from, to, line) for every include or import that names a file of the tree."""
    present = set(files)
    edges = []
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    js_import = re.compile(r'''(?:\bimport|\bexport)\b[^'"]*?\bfrom\s*['"]([^'"]+)['"]|'''
                           r'''\bimport\s*\(?\s*['"]([^'"]+)['"]''')
    py_import = re.compile(r'^\s*(?:from\s+([\w.]+)\s+import|import\s+([\w., ]+))')
    for f in files:
        ext = os.path.splitext(f)[1]
        is_cpp = ext in CPP and not f.startswith('web/js/')
        is_js = ext == '.js' and f.startswith('web/js/')
        is_py = ext == '.py' and f.startswith('web/') and f.count('/') == 1
        if not (is_cpp or is_js or is_py):
            continue
        with open(os.path.join(root, f), encoding='utf-8', errors='replace') as text:
            lines = text.read().split('\n')
        for number, line in enumerate(lines, 1):
            targets = []
            if is_cpp:
                m = include.match(line)
                if m:
                    name = m.group(1)
                    local = os.path.normpath(os.path.join(os.path.dirname(f), name))
                    targets = [t for t in (name, local) if t in present][:1]
            elif is_js:
                for m in js_import.finditer(line):
                    name = m.group(1) or m.group(2)
                    t = os.path.normpath(os.path.join(os.path.dirname(f), name))
                    if t in present:
                        targets.append(t)
            else:
                m = py_import.match(line)
                if m:
                    names = [m.group(1)] if m.group(1) else m.group(2).split(',')
                    for name in names:
                        t = 'web/' + name.strip().split(' ')[0].split('.')[0] + '.py'
                        if t in present and t != f:
                            targets.append(t)
            for t in targets:
                edges.append((f, t, number))
    return edges


def circles(edges):
    """The strongly connected components of more than one component (Tarjan)."""
    graph = {}
    for a, b, _ in edges:
        ca, cb = component(a), component(b)
        if ca != cb:
            graph.setdefault(ca, set()).add(cb)
            graph.setdefault(cb, set())
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def check(root):
    files = read_tree(root)
    edges = edges_of(root, files)
    faults = []
    for a, b, line in edges:
        if os.path.splitext(a)[1] in CPP and not a.startswith('web/js/'):
            floor = floor_of(a)
            if floor is None:
                faults.append(f'{a}:{line}: lives in no floor of the layout (add its folder)')
            elif not allowed(floor, b):
                faults.append(f'{a}:{line}: includes {b}, which {floor}/ may not include')
    for group in circles(edges):
        members = set(group)
        inside = [f'{a}:{line} -> {b}' for a, b, line in edges
                  if component(a) in members and component(b) in members and
                  component(a) != component(b)]
        faults.append('circle: ' + ' <-> '.join(group) + ' (' + '; '.join(inside) + ')')
    return faults, len(edges)


def self_test():
    """The check on a small tree holding one fault of each kind: it must name
    each, and pass the same tree mended."""
    import tempfile
    tree = {
        'io/checked_io.h': '#pragma once\n',
        'graphics/window.h': '#pragma once\n',
        'graphics/canvas/canvas.h': '#include "graphics/window.h"\n#include "io/checked_io.h"\n',
        'graphics/canvas/canvas.cpp': '#include "graphics/canvas/canvas.h"\n#include "graphics/shell/overlay.h"\n',
        'graphics/shell/overlay.h': '#include "graphics/canvas/canvas.h"\n',
        'graphics/shell/recorder.cpp': '#include "graphics/shell/overlay.h"\n',
        'blockcast/render.cpp': '#include "graphics/window.h"\n#include "graphics/canvas/canvas.h"\n',
        'web/js/a.js': "import { b } from './b.js';\n",
        'web/js/b.js': "export const b = 1;\nfunction f() { return import('./a.js'); }\n",
        'web/one.py': 'import two\n',
        'web/two.py': 'def f():\n    from one import x\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), 'w') as f:
                f.write(text)
        faults, _ = check(root)
        wanted = [
            'graphics/canvas/canvas.cpp:2: includes graphics/shell/overlay.h, which graphics/canvas/ may not include',
            'blockcast/render.cpp:2: includes graphics/canvas/canvas.h, which blockcast/ may not include',
            'circle: graphics/canvas/canvas <-> graphics/shell/overlay',
            'circle: web/js/a <-> web/js/b',
            'circle: web/one <-> web/two',
        ]
        missed = [w for w in wanted if not any(f.startswith(w) for f in faults)]
        extra = [f for f in faults if not any(f.startswith(w) for w in wanted)]
        for name in ('graphics/canvas/canvas.cpp', 'blockcast/render.cpp', 'web/js/b.js', 'web/two.py'):
            with open(os.path.join(root, name), 'w') as f:
                f.write(tree[name].split('\n')[0] + '\n' if name.endswith('.cpp') else '\n')
        mended, _ = check(root)
    for m in missed:
        print('the check missed:', m)
    for e in extra:
        print('the check said more:', e)
    for m in mended:
        print('the mended tree still fails:', m)
    if missed or extra or mended:
        return 1
    print('layout check: finds each fault of its fixture, and passes it mended')
    return 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    faults, count = check(root)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f'layout: {count} includes and imports read, every one allowed, no circle')
    return 0


if __name__ == '__main__':
    sys.exit(main())
