#!/usr/bin/env python3
"""Runs every worked example of the macro writers' reference through mfcall.

    run_examples.py --mfcall PATH --library PATH --peers PATH --header PATH
                    --exports PATH DOCS_DIR

An example is a console block of a page under DOCS_DIR:

    .. code-block:: console

       $ [NAME=VALUE ...] mfcall ARGS...
       the lines mfcall prints

and passes when mfcall prints exactly those lines (standard output and
standard error together). A command ends with its line unless the line ends
in a backslash. A comment line just before a block changes how it runs:

    .. example: not run, REASON      the block is shown only
    .. example: present time         numbers that are the present moment
                                     are compared with this test's clock

The examples use the devices of mfhost-demo-peers, started afresh for each
command that names one, under the names a reader meets:
    /dev/ttyUSB0              its Modbus RTU meter's pseudo-terminal
    127.0.0.1 1502            its Modbus TCP counter (InitEthernet)
    5020                      the host's server port, where its client sends
                              its greeting (the Server...Ethernet calls)
Each page exports/NAME.rst must run at least one example that calls NAME,
and every export of the export list (--exports) must have its page. A line
of a transcript, run or not, that shows a call of an export must show as
many arguments as the header (--header) declares for it.
"""
import argparse
import dataclasses
import datetime
import os
import pathlib
import re
import shlex
import subprocess
import sys
import time
import zoneinfo

SERIAL = "/dev/ttyUSB0"
TCP_PORT = "1502"
SERVER_PORT = "5020"
# The class's constructor entries are documented on one page.
PAGE_OF = {"_ZN13MacroFunctionC1Ev": "MacroFunction", "_ZN13MacroFunctionC2Ev": "MacroFunction"}


@dataclasses.dataclass
class Example:
    path: pathlib.Path
    line: int  # of the command's "$"
    command: str
    expected: list
    mode: str  # "run", "not run" or "present time"

    def where(self):
        return f"{self.path}:{self.line}"


def console_blocks(path):
    """(line number, block lines, marker) for each console block of a page."""
    lines = path.read_text().splitlines()
    marker = None
    i = 0
    while i < len(lines):
        text = lines[i].strip()
        if text.startswith(".. example:"):
            marker = text[len(".. example:"):].strip()
        elif text == ".. code-block:: console":
            start = i + 1
            i += 1
            block = []
            while i < len(lines) and (not lines[i].strip() or lines[i].startswith(" ")):
                block.append(lines[i])
                i += 1
            while block and not block[-1].strip():
                block.pop()
            indent = min(len(b) - len(b.lstrip()) for b in block if b.strip())
            yield start, [b[indent:] for b in block], marker
            marker = None
            continue
        elif text and not text.startswith(".."):
            marker = None
        i += 1


def examples(path):
    for start, block, marker in console_blocks(path):
        mode = "run"
        if marker and marker.startswith("not run"):
            mode = "not run"
        elif marker == "present time":
            mode = "present time"
        elif marker:
            raise SystemExit(f"{path}:{start}: unknown example marker '{marker}'")
        command, expected, line = None, [], start
        for offset, text in enumerate(block):
            if text.startswith("$ "):
                if command is not None:
                    yield Example(path, line, command, expected, mode)
                command, expected, line = text[2:], [], start + offset + 1
            elif command is not None and command.endswith("\\") and not expected:
                command = command[:-1] + " " + text.strip()
            elif command is not None:
                expected.append(text)
        if command is not None:
            yield Example(path, line, command, expected, mode)


def declared_arguments(header):
    """How many arguments the header declares for each export: its pointer
    type MF_<name>_FN, and for the constructor entries the class's
    constructor."""
    text = header.read_text()
    count = lambda params: 0 if params.strip() in ("", "void") else params.count(",") + 1
    counts = {name: count(params) for name, params in
              re.findall(r"typedef[^;]*?\*MF_(\w+)_FN\)\(([^;]*?)\);", text, re.S)}
    constructor = re.search(r"\bMacroFunction\(([^)]*)\);", text)
    if constructor:
        counts.update({entry: count(constructor[1]) for entry in PAGE_OF})
    return counts


def listed_exports(path):
    """The names of the export list, in its order."""
    names = []
    for line in path.read_text().splitlines():
        words = line.split()
        if words and not words[0].startswith("#"):
            names.append(words[1])
    return names


def shown_arguments(inside):
    """How many arguments a transcript's call text shows: separated by ", "
    outside double quotes."""
    if inside == "":
        return 0
    count, quoted, i = 1, False, 0
    while i < len(inside):
        c = inside[i]
        if quoted and c == "\\":
            i += 1
        elif c == '"':
            quoted = not quoted
        elif not quoted and inside.startswith(", ", i):
            count += 1
        i += 1
    return count


def arity_problems(example, counts):
    """Transcript lines whose call shows another number of arguments than
    the export takes."""
    problems = []
    for line in example.expected:
        call = re.match(r"(\w+)\((.*?)\)(?: = .*)?$", line)
        if not call or call[1] not in counts:
            continue
        shown = shown_arguments(call[2])
        if shown != counts[call[1]]:
            problems.append(f"{line}: shows {shown} argument(s), {call[1]} takes {counts[call[1]]}")
    return problems


def split_command(text):
    words = shlex.split(text)
    env = {}
    while words and re.fullmatch(r"[A-Z_]+=.*", words[0]):
        name, value = words.pop(0).split("=", 1)
        env[name] = value
    if not words or words[0] != "mfcall":
        raise ValueError("a command must run mfcall")
    return env, words[1:]


def calls(words):
    """The words of each call of a chain."""
    call = []
    for word in words:
        if word == "+":
            yield call
            call = []
        else:
            call.append(word)
    yield call


def without_until(call):
    return call[:-2] if call[-2:-1] == ["--until"] else call


def names_server(call):
    """Whether a call is a mailbox call whose record is the server's port."""
    return bool(call) and call[0].startswith("Server") and without_until(call)[-1:] == [SERVER_PORT]


def needs_devices(words):
    return any(SERIAL in w for w in words) or any(
        c[:1] == ["InitEthernet"] and c[2:3] == [TCP_PORT] or names_server(c)
        for c in calls(words) if c)


class Peers:
    """mfhost-demo-peers, until its standard input ends."""

    def __init__(self, program):
        self.process = subprocess.Popen([program, "--connect-wait", "60"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.where = {}
        for line in self.process.stdout:
            if line.strip() == "ready":
                break
            name, value = line.split(None, 1)
            self.where[name] = value.strip()
        if set(self.where) != {"serial", "modbus-tcp", "server-port"}:
            raise SystemExit(f"mfhost-demo-peers did not start: {self.where}")
        self.tcp_port = self.where["modbus-tcp"].rsplit(":", 1)[1]

    def close(self):
        self.process.stdin.close()
        self.process.stdout.read()
        self.process.wait(timeout=60)

    def args(self, words):
        out = []
        for call in calls(words):
            if call[:1] == ["InitEthernet"] and call[2:3] == [TCP_PORT]:
                call = call[:2] + [self.tcp_port] + call[3:]
            if names_server(call):
                at = len(without_until(call)) - 1
                call = call[:at] + [self.where["server-port"]] + call[at + 1:]
            call = [w.replace(SERIAL, self.where["serial"]) for w in call]
            out += (["+"] if out else []) + call
        return out

    def names_back(self, line):
        line = line.replace(self.where["serial"], SERIAL)
        if line.startswith("InitEthernet("):
            line = re.sub(rf", {self.tcp_port}\)", f", {TCP_PORT})", line)
        port = self.where["server-port"]
        if line.startswith("Server"):
            line = re.sub(rf"^(\w+\(.*?)\b{port}\)", rf"\g<1>{SERVER_PORT})", line)
        return line.replace(f"127.0.0.1:{port}", f"127.0.0.1:{SERVER_PORT}")


def output(example, options):
    """The lines mfcall prints for the example's command, with the devices
    named as the page names them, and the span of seconds it ran in."""
    env, words = split_command(example.command)
    peers = Peers(options.peers) if needs_devices(words) else None
    try:
        argv = [options.mfcall, "--library", options.library]
        argv += peers.args(words) if peers else words
        before = time.time()
        result = subprocess.run(argv, env={**os.environ, **env}, cwd=options.scratch,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=120)
        after = time.time()
    finally:
        if peers:
            peers.close()
    got = result.stdout.splitlines()
    if peers:
        got = [peers.names_back(line) for line in got]
    return got, env.get("TZ", "UTC"), int(before), int(after)


def differences(example, options):
    got, zone, first, last = output(example, options)
    if example.mode == "present time":
        return present_time_differences(example.expected, got, zone, first, last)
    return [] if got == example.expected else [
        "expected:", *example.expected, "mfcall printed:", *got]


def present_time_differences(expected, got, zone, first, last):
    """Each line as shown with its numbers in place of the moment's, and the
    moment within the run."""
    shape = lambda line: re.sub(r"[0-9A-F]+", "#", line)
    problems = []
    if [shape(l) for l in expected] != [shape(l) for l in got]:
        return ["expected the shape of:", *expected, "mfcall printed:", *got]
    seconds = range(first, last + 1)
    for line in got:
        stamp = re.fullmatch(r"CurrentTime\(\) = (\d+) \(0x([0-9A-F]{8})\)", line)
        fields = re.fullmatch(r"  local = (.*)", line)
        if stamp and not (int(stamp[1]) in seconds and int(stamp[2], 16) == int(stamp[1])):
            problems.append(f"not a stamp of this run ({first}..{last}): {line}")
        if fields:
            shown = [datetime.datetime.fromtimestamp(s, zoneinfo.ZoneInfo(zone))
                     .strftime("%Y-%m-%d %H:%M:%S") for s in seconds]
            if fields[1] not in shown:
                problems.append(f"not {zone}'s local time during this run: {line}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mfcall", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--peers", required=True)
    parser.add_argument("--scratch", required=True, help="the current directory of mfcall")
    parser.add_argument("--header", required=True, type=pathlib.Path)
    parser.add_argument("--exports", required=True, type=pathlib.Path)
    parser.add_argument("docs")
    options = parser.parse_args()
    # mfcall runs in the scratch folder, where the mailbox files go.
    for name in ("mfcall", "library", "peers", "scratch"):
        setattr(options, name, str(pathlib.Path(getattr(options, name)).resolve()))
    pathlib.Path(options.scratch).mkdir(parents=True, exist_ok=True)

    pages = sorted(pathlib.Path(options.docs).rglob("*.rst"))
    counts = declared_arguments(options.header)
    exports = listed_exports(options.exports)
    failures, ran, shown = 0, 0, 0
    for name in exports:
        if name not in counts:
            failures += 1
            print(f"FAILED: the header declares no arguments for {name}")
    covered = set()
    for page in pages:
        for example in examples(page):
            wrong = arity_problems(example, counts)
            if wrong:
                failures += 1
                print(f"FAILED: {example.where()}: $ {example.command}")
                print("\n".join("    " + p for p in wrong))
            if example.mode == "not run":
                shown += 1
                print(f"not run: {example.where()}: $ {example.command}")
                continue
            ran += 1
            try:
                problems = differences(example, options)
            except (ValueError, subprocess.TimeoutExpired) as error:
                problems = [str(error)]
            if problems:
                failures += 1
                print(f"FAILED: {example.where()}: $ {example.command}")
                print("\n".join("    " + p for p in problems))
            elif page.parent.name == "exports":
                covered.update(c[0] for c in calls(split_command(example.command)[1])
                               if c and PAGE_OF.get(c[0], c[0]) == page.stem)

    pages_of_exports = {p.stem for p in pages if p.parent.name == "exports"}
    for name in exports:
        page = PAGE_OF.get(name, name)
        if page not in pages_of_exports:
            failures += 1
            print(f"FAILED: {name} has no page exports/{page}.rst")
        elif name not in covered:
            failures += 1
            print(f"FAILED: exports/{page}.rst runs no example that calls {name}")
    print(f"{ran} examples run, {shown} shown only, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
