#!/usr/bin/env python3
"""The functions of a wasm module that can be on the stack when it suspends: those that reach
one of the given imports (the page's sleeps and yields) by direct calls, by indirect calls
through the table to a function of the call's signature, or through Emscripten's invoke_*
wrappers (the calls of a function with clean-up code, when exceptions are JS ones), which call
the table function their first argument names (any of the signature their name spells when
that argument is not a constant). Printed one per line, for Asyncify's
only-list: everything else, the integrators' force laws, the scan-out, the drawing, runs
uninstrumented.

    asyncify_list.py MODULE.wasm OUT.txt IMPORT... [--never NAME...]

A name after --never (a function's name, or its start followed by '*') is a function known
never to be on the stack at a wait although an indirect call of its could, by signature, reach
one: formatting, parsing and the C library's printf, whose indirect calls go to writers and
comparers, never to the host's waits. It is left out of the list, and nothing reaches a wait
through it. A --never function that reaches an import by direct calls alone stops the script:
the claim would be false.

MODULE.wasm is the module linked without Asyncify and with its function names (emcc
--profiling-funcs); an import may be named with or without the __asyncjs__ prefix that
EM_ASYNC_JS gives it. Signatures are matched exactly, so a table function is only thought to
be reached from the calls that could reach it; that is sound for any table, and it keeps a
force law (f64, f64, f64) -> f64 out even though the integrators call it indirectly.
"""
import re
import subprocess
import sys

NAME = r"\$((?:[^\s()\\]|\\.|\\[0-9a-fA-F]{2}|\([^\s()]*\))+)"
FUNC_HEAD = re.compile(r"^ \(func " + NAME + r"(.*)$")
IMPORT = re.compile(r'^ \(import "[^"]*" "([^"]*)" \(func ' + NAME + r"(.*)\)\)$")
TYPE = re.compile(r"^ \(type \$(\S+) \(func(.*)\)\)$")
CALL = re.compile(r"\(call " + NAME)
CALL_INDIRECT = re.compile(r"\(call_indirect (?:\$\S+ )?\(type \$([^\s)]+)\)")
ELEM = re.compile(r"^ \(elem (?:\(i32\.const (\d+)\) )?")
CALL_AT_END = re.compile(r"\(call " + NAME + r"\s*$")
CONST_ARG = re.compile(r"^\s*\(i32\.const (\d+)\)")
INVOKE_TYPES = {"v": None, "i": "i32", "j": "i64", "f": "f32", "d": "f64"}


def unescape(name):
    """A name as wasm-dis prints it (\\28 for '(' and so on) as the module holds it."""
    out = bytearray()
    i = 0
    while i < len(name):
        if name[i] == "\\" and re.match(r"[0-9a-fA-F]{2}", name[i + 1 : i + 3]):
            out.append(int(name[i + 1 : i + 3], 16))
            i += 3
        else:
            out += name[i].encode()
            i += 1
    return out.decode("utf-8", "replace")


def signature(text):
    """(params, result) of a function header or type body: '(param $0 i32) (result f64)'."""
    params = []
    for group in re.findall(r"\(param((?: \$\S+)? [^()]*)\)", text):
        params += [t for t in group.split() if not t.startswith("$")]
    result = re.search(r"\(result ([^()]*)\)", text)
    return (tuple(params), result.group(1).strip() if result else None)


def invoke_target(name):
    """The signature of the table function an invoke_<letters> wrapper calls, or None."""
    m = re.search(r"invoke_([vijfd]+)$", name)
    if not m:
        return None
    letters = m.group(1)
    types = [INVOKE_TYPES[c] for c in letters]
    return (tuple(types[1:]), types[0])


def main():
    args = sys.argv[3:]
    never_patterns = args[args.index("--never") + 1 :] if "--never" in args else []
    roots = set(args[: args.index("--never")] if "--never" in args else args)
    module, out_path = sys.argv[1], sys.argv[2]

    def is_never(name):
        return any(
            name == p or (p.endswith("*") and name.startswith(p[:-1])) for p in never_patterns
        )

    wat = subprocess.run(["wasm-dis", module], check=True, capture_output=True, text=True).stdout
    types = {}
    sigs = {}  # function (or import) -> signature
    imports = {}  # import function -> its import field name
    direct, indirect, invokes = {}, {}, {}
    table = {}  # table index -> function
    # invoke wrapper calls whose first argument is still to be read: (caller, its signature)
    pending_invoke = None
    invoke_constants = []  # (caller, table index, wrapper's signature)
    current = None
    for line in wat.splitlines():
        if pending_invoke is not None:
            m = CONST_ARG.match(line)
            if m:
                invoke_constants.append((pending_invoke[0], int(m.group(1)), pending_invoke[1]))
            else:
                invokes[pending_invoke[0]].add(pending_invoke[1])
            pending_invoke = None
        m = TYPE.match(line)
        if m:
            types[m.group(1)] = signature(m.group(2))
            continue
        m = IMPORT.match(line)
        if m:
            name = unescape(m.group(2))
            imports[name] = m.group(1)
            sigs[name] = signature(m.group(3))
            continue
        m = FUNC_HEAD.match(line)
        if m:
            current = unescape(m.group(1))
            sigs[current] = signature(m.group(2))
            direct[current], indirect[current], invokes[current] = set(), set(), set()
            continue
        m = ELEM.match(line)
        if m:
            base = int(m.group(1) or 0)
            rest = line[m.end() :]
            for i, n in enumerate(re.findall(NAME, rest)):
                table[base + i] = unescape(n)
            continue
        if current is None:
            continue
        for callee in CALL.findall(line):
            callee = unescape(callee)
            target = invoke_target(callee) if callee in imports else None
            if target is not None:
                # The wrapper's first argument, the table index of the function it calls, is
                # on the next line as wasm-dis prints a call.
                if CALL_AT_END.search(line):
                    pending_invoke = (current, target)
                else:
                    invokes[current].add(target)
            else:
                direct[current].add(callee)
        for t in CALL_INDIRECT.findall(line):
            indirect[current].add(types[t])

    def is_root(name):
        field = imports.get(name)
        for n in (name, field or ""):
            if n in roots or (n.startswith("__asyncjs__") and n[len("__asyncjs__") :] in roots):
                return True
        return False

    found = {name for name in imports if is_root(name)}
    missing = roots - {n.replace("__asyncjs__", "") for n in found} - {
        imports[n].replace("__asyncjs__", "") for n in found
    }
    if missing:
        sys.exit(f"asyncify_list: no import named {', '.join(sorted(missing))} in {module}")
    for caller, index, target in invoke_constants:
        if index in table:
            direct[caller].add(table[index])
        else:
            invokes[caller].add(target)
    reach = set(found)
    by_signature = {}
    for f in table.values():
        by_signature.setdefault(sigs.get(f), set()).add(f)
    # A --never function must not reach a wait by direct calls alone.
    direct_reach = set(found)
    changed = True
    while changed:
        changed = False
        for f in direct:
            if f not in direct_reach and direct[f] & direct_reach:
                direct_reach.add(f)
                changed = True
    false_claims = sorted(f for f in direct_reach if is_never(f))
    if false_claims:
        sys.exit("asyncify_list: --never names a function that calls a wait: " +
                 ", ".join(false_claims))
    changed = True
    while changed:
        changed = False
        suspending_sigs = {s for s, fs in by_signature.items() if fs & reach}
        for f in direct:
            if f in reach or is_never(f):
                continue
            if (
                direct[f] & reach
                or indirect[f] & suspending_sigs
                or invokes[f] & suspending_sigs
            ):
                reach.add(f)
                changed = True
    # emcc reads '.' in a list as a space, so a name's dots (binaryen's ".1" for a second copy,
    # a variadic "...") are written as Asyncify's wildcard, which matches them.
    names = sorted(f.replace(".", "*") for f in reach if f not in imports)
    with open(out_path, "w") as out:
        for n in names:
            out.write(n + "\n")


if __name__ == "__main__":
    main()
