#!/usr/bin/env python3
"""The functions that can be on the stack when the program waits in the page
(a key, a file pushed to the user's disk, a lock, a sleep): the list that
ASYNCIFY instruments, and nothing else, which keeps qvu.wasm small.

Reads the program linked without ASYNCIFY but with its names: its text
(wasm-dis) and its qvu.js, which names the import behind each of the wasm's
(minified) import fields. Writes one name a line, as emscripten's
ASYNCIFY_ONLY reads them, then the PATTERNs given. The waits are the
imports emscripten lets unwind: its own (sleep, fsync...) and every
EM_ASYNC_JS. A function is a frame when it calls a wait, or a frame, directly or
through an invoke_ of a known function (a call that may throw, as
emscripten makes them), or when it is ours (or std::function's caller of
ours) and makes an indirect call (a virtual, a function pointer) of a type
that some frame in the table has. The C and C++
libraries' indirect calls (a sort's comparison, a stream's virtuals) are
taken never to wait. The program's checked build (-sASSERTIONS, in the
tests) traps where that is ever wrong.

Usage: suspend_frames.py PROGRAM.wat PROGRAM.js LIST [PATTERN...]
"""
import re
import sys

# Library code, whose own indirect calls never reach a wait; std::function's
# calls (where not inlined) are not, as they call ours.
LIBRARY = re.compile(r'^(std::|void std::|__cxxabiv1::|__cxa|operator |[^(]*$)')
OURS = re.compile(r'^std::__2::(__function::.*::|function<.*>::)operator\(\)|^main$|^qvu_')
# The glue around invokes and JS's calls into the table, wherever it sits.
GLUE = re.compile(r'^(legalfunc\$invoke_|legalstub\$dynCall_|dynCall_)')
INVOKE = re.compile(r'^\$(legalfunc\$)?invoke_')
# emscripten's own imports that may unwind (emcc's DEFAULT_ASYNCIFY_IMPORTS),
# as qvu.js names them, and every EM_ASYNC_JS.
WAITS = re.compile(r'^(_emscripten_(sleep|wget|wget_data|idb_\w+|scan_registers|lazy_load_code|fiber_swap)'
                   r'|_SDL_Delay|_fd_sync|___wasi_fd_sync|__emval_await|__dlopen_js|__asyncjs__\w+)$')


def signature(text):
    """The (parameters, results) of a func's or type's text."""
    parameters, results = [], []
    for found in re.finditer(r'\(param (?:\$\S+ )?([^)]*)\)|\(result ([^)]*)\)', text):
        if found.group(1) is not None:
            parameters += found.group(1).split()
        else:
            results += found.group(2).split()
    return tuple(parameters), tuple(results)


def unescaped(name):
    """A name as the names section spells it, as the lists take it."""
    return re.sub(r'\\([0-9a-f]{2})', lambda hit: chr(int(hit.group(1), 16)), name[1:])


def main():
    text, script, listed, patterns = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    with open(script, encoding='utf-8') as js:
        found = re.search(r'var asmLibraryArg=\{([^}]*)\}', js.read())
    if not found:
        sys.exit(f'{script}: no table of imports (asmLibraryArg)')
    waits = {field for field, name in re.findall(r'"(\w+)":(\w+)', found.group(1)) if WAITS.match(name)}
    functions = {}  # name: (direct callees, the types it calls indirectly)
    types = {}  # name: its type, as (parameters, results)
    typedefs = {}
    table = []
    current = None
    invoked = None  # an invoke begun the line before, whose target may be known
    imports = set()
    frames = set()
    with open(text, encoding='utf-8') as lines:
        for line in lines:
            if line.startswith(' (type '):
                found = re.match(r' \(type (\$\S+) \(func(.*)\)\)$', line)
                typedefs[found.group(1)] = signature(found.group(2))
                continue
            if line.startswith(' (import '):
                found = re.match(r' \(import "\w+" "(\w+)" \(func (\$\S+)(.*)\)\)$', line)
                if found:
                    imports.add(found.group(2))
                    types[found.group(2)] = signature(found.group(3))
                    if found.group(1) in waits:
                        frames.add(found.group(2))
                continue
            if line.startswith(' (elem '):
                table = re.findall(r'\$[^\s)]+', line.split(')', 1)[1].rstrip(')\n'))
                continue
            if line.startswith(' (func '):
                found = re.match(r' \(func (\$[^\s)]+)(.*)$', line)
                current = found.group(1)
                types[current] = signature(found.group(2))
                functions[current] = (set(), set())
                continue
            if current is None:
                continue
            if invoked:
                target = re.match(r'\s*\(i32\.const (\d+)\)', line)
                if target:
                    functions[current][0].add(table[int(target.group(1)) - 1])
                else:
                    functions[current][1].add(invoked)  # its type, once all are read
                invoked = None
            for callee in re.findall(r"\(call (\$[^\s)]+)", line):
                functions[current][0].add(callee)
                if INVOKE.match(callee):
                    invoked = callee
            for called in re.findall(r'\(call_indirect \(type (\$\S+)\)', line):
                functions[current][1].add(typedefs[called])

    # invoke_(target, arguments...) calls the target's type.
    for _, indirect in functions.values():
        for invoke in [called for called in indirect if isinstance(called, str)]:
            indirect.remove(invoke)
            parameters, results = types[invoke]
            indirect.add((parameters[1:], results))

    if not frames:
        sys.exit(f'{text}: no import that waits')
    ours = {name for name in functions if OURS.search(unescaped(name)) or not LIBRARY.match(unescaped(name))}
    frames |= {name for name in functions if GLUE.match(unescaped(name))}
    # An indirect call of ours reaches a frame when the table holds a frame
    # of the type it calls (a call of another type traps).
    grown = True
    while grown:
        grown = False
        waiting = {types[name] for name in table if name in frames}
        for name, (callees, indirect) in functions.items():
            if name in frames:
                continue
            if not callees.isdisjoint(frames) or (name in ours and not indirect.isdisjoint(waiting)):
                frames.add(name)
                grown = True
    with open(listed, 'w', encoding='utf-8') as out:
        for name in sorted(frames - imports):
            # emscripten reads a '.' in a list as a blank; '*' matches it.
            out.write(unescaped(name).replace('.', '*') + '\n')
        for pattern in patterns:
            out.write(pattern + '\n')


if __name__ == '__main__':
    main()
