#!/usr/bin/env python3
"""Every text that shows or quotes what a program prints, held against a run.

The programs are run on scratch game folders that this script makes (the
sample game, and that game with a party formed, a file missing, too short
or of the wrong kind), and each run is a fact: what it printed, by name.
The page's controls, as page.html and words.js label them, are a fact too.
tests/registered/texts.txt is the reviewed inventory of the places that
quote a fact, one a line:

    FILE | FACT | HOW | WORDS

HOW is "quotes" (WORDS stand in one line of the fact, the first letter in
either case), "shows" (WORDS, lines joined by " / ", are the fact's lines,
consecutive in the file) or "says nothing more" (the fact is empty, and
WORDS is the file's claim of it). A place's words are found in the file
however its prose is wrapped.

check fails where a place's words differ from what its run prints now,
naming the file, its line and both words; where a listed place is gone from
its file; and where a file quotes a line or a sentence of a run in a place
the inventory does not list. write keeps every place that still holds,
adds the places found and drops the rest: its difference is for review.

Usage: check_texts.py check|write native SOURCE_DIR MAKE_SAMPLE_GAME ZKRESET ZKCFG
       check_texts.py check windows|package SOURCE_DIR FACTS_FILE
The windows facts (what only Windows prints, run under wine) and the
package facts (where the Debian package puts the programs) come from a
file of lines "FACT | WORDS", written by tests/check_console_wait.sh and
tests/check_debian_package.sh.
"""
import dataclasses
import difflib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

INVENTORY = pathlib.Path(__file__).resolve().parent / "registered" / "texts.txt"
TEXTS = (
    "README.md",
    "PLAYING.md",
    "packaging/windows-readme.txt",
    "packaging/linux-readme.txt",
    "reset/zkreset.6",
    "config/zkcfg.6",
    "web/page.html",
    "web/words.js",
    "web/programs.js",
)
HOWS = ("quotes", "shows", "says nothing more")
# The facts that only a run under wine, or the Debian package, gives.
GIVEN_FACTS = {
    "windows": ("zkcfg saving in a window of its own, after its answer",),
    "package": ("the Debian package's folder of programs",),
}
TIME_LIMIT = 60
OUTPUT_CAP = 1 << 20


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


# ---- The runs.


def run(program, folder, args=(), answers="", as_nobody=False):
    """What the program printed, both streams in order, in the folder."""
    command = [program, *args]
    if as_nobody:
        command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", *command]
    done = subprocess.run(command, cwd=folder, input=answers.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=TIME_LIMIT)
    if len(done.stdout) > OUTPUT_CAP:
        fail(f"{os.path.basename(program)} printed more than {OUTPUT_CAP} bytes")
    return done.stdout.decode("utf-8")


def native_facts(make_sample_game, zkreset, zkcfg):
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="zk-texts-"))
    try:
        return runs_in(scratch, make_sample_game, zkreset, zkcfg)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def runs_in(scratch, make_sample_game, zkreset, zkcfg):
    games = 0

    def game(change=None):
        nonlocal games
        games += 1
        folder = scratch / f"game-{games}"
        folder.mkdir()
        subprocess.run([make_sample_game, str(folder)], check=True, stdout=subprocess.DEVNULL,
                       timeout=TIME_LIMIT)
        if change:
            change(folder)
        return folder

    def form_party(folder):
        party = bytearray((folder / "PARTY.ZKD").read_bytes())
        party[7] = 3
        (folder / "PARTY.ZKD").write_bytes(party)

    def sized(name, size):
        def change(folder):
            held = (folder / name).read_bytes()
            (folder / name).write_bytes(held[:size] + bytes(max(0, size - len(held))))
        return change

    def replace(name, make):
        def change(folder):
            (folder / name).unlink()
            make(folder / name)
        return change

    def read_only_party(folder):
        (folder / "PARTY.ZKD").chmod(0o444)
        # The user nobody reaches the folder wherever the scratch folder is.
        for place in (folder, *folder.parents):
            if place == scratch.parent:
                break
            place.chmod(place.stat().st_mode | 0o755)

    menu = run(zkcfg, game(), answers="5\n")
    first_menu = menu[:menu.index("option: ") + len("option: ")]
    # Where a text quotes words that several runs print, the first run
    # named here that prints them is the place's.
    facts = {
        "zkreset, the sample game": run(zkreset, game()),
        "zkreset -d, the sample game": run(zkreset, game(), ["-d"]),
        "zkreset, a party formed": run(zkreset, game(form_party)),
        "zkreset, no PARTY.ZKD": run(zkreset, game(lambda f: (f / "PARTY.ZKD").unlink())),
        "zkreset, no KORVALD.ZKD": run(zkreset, game(lambda f: (f / "KORVALD.ZKD").unlink())),
        "zkreset, a PARTY.ZKD of 7 bytes": run(zkreset, game(sized("PARTY.ZKD", 7))),
        "zkreset, a KORVALD.ZKD of 3000 bytes": run(zkreset, game(sized("KORVALD.ZKD", 3000))),
        "zkreset, a folder named PARTY.ZKD": run(zkreset, game(replace("PARTY.ZKD", os.mkdir))),
        "zkreset, a FIFO named PARTY.ZKD": run(zkreset, game(replace("PARTY.ZKD", os.mkfifo))),
        "zkcfg's menu on the sample game, answered 2": first_menu + "2",
        "zkcfg, answering 2 then 5": run(zkcfg, game(), answers="2\n5\n"),
        "zkcfg, answering 4, after its last prompt": after_last_prompt(run(zkcfg, game(), answers="4\n")),
        "zkcfg, a ZK.CFG of 5 bytes": run(zkcfg, game(sized("ZK.CFG", 5)), answers="5\n"),
        "zkcfg, a folder named ZK.CFG": run(zkcfg, game(replace("ZK.CFG", os.mkdir)), answers="5\n"),
        "zkcfg, a FIFO named ZK.CFG": run(zkcfg, game(replace("ZK.CFG", os.mkfifo)), answers="5\n"),
    }
    folder = game(read_only_party)
    if os.geteuid() == 0:
        facts["zkreset, a read-only PARTY.ZKD"] = run(zkreset, folder, as_nobody=True)
    else:
        facts["zkreset, a read-only PARTY.ZKD"] = run(zkreset, folder)
    return facts


# The page's controls, as it labels them: its buttons and the file chooser's
# label in page.html, and the button that words.js gives the way back. The
# players' texts name them; the page itself is no place that quotes them.
PAGE_SOURCES = ("web/page.html", "web/words.js")
PAGE_CONTROLS = "the page's controls"


def page_facts(source):
    page = (source / "web/page.html").read_text(encoding="utf-8")
    labels = re.findall(r'<button[^>]*>([^<]+)</button>', page)
    labels += re.findall(r'<label class="file-label"[^>]*>([^<]+)</label>', page)
    words = (source / "web/words.js").read_text(encoding="utf-8")
    labels += re.findall(r'PUT_BACK_BUTTON = "([^"]+)"', words)
    return {PAGE_CONTROLS: "\n".join(" ".join(label.split()) for label in labels)}


def after_last_prompt(output):
    return output[output.rindex("option: ") + len("option: "):]


def given_facts(kind, path):
    facts = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        name, _, words = line.partition(" | ")
        if name not in GIVEN_FACTS[kind]:
            fail(f"{path} gives a fact that this check does not know: {name}")
        facts[name] = words.replace(" / ", "\n")
    return facts


def fact_lines(value):
    """A fact's lines, without the empty lines at its ends."""
    lines = value.split("\n")
    while lines and lines[0] == "":
        lines.pop(0)
    while lines and lines[-1] == "":
        lines.pop()
    return lines


# ---- The texts: each file as lines, and as one flat text for prose.


@dataclasses.dataclass
class Text:
    name: str
    lines: list  # as a reader sees them: a manual page's escapes undone
    flat: str  # the lines, each stripped, joined by one blank
    starts: list  # where each line begins in flat


def plain_roff(line):
    line = re.sub(r"^\.(?:B|I|BR|RB|IR|IP|TP)\s+", "", line)
    return line.replace("\\&", "").replace("\\-", "-")


def read_text(source, name):
    path = source / name
    lines = path.read_text(encoding="utf-8").split("\n")
    if name.endswith(".6"):
        lines = [plain_roff(line) for line in lines]
    flat, starts = "", []
    for line in lines:
        starts.append(len(flat))
        flat += line.strip() + " "
    return Text(name, lines, flat, starts)


def line_at(text, offset):
    """The line number (from 1) of an offset in the flat text."""
    low, high = 0, len(text.starts) - 1
    while low < high:
        middle = (low + high + 1) // 2
        if text.starts[middle] <= offset:
            low = middle
        else:
            high = middle - 1
    return low + 1


def either_case(words):
    """The words, and the words with their first letter in the other case."""
    if not words:
        return [words]
    other = words[0].swapcase() + words[1:]
    return [words] if other == words else [words, other]


def find_words(text, words):
    """Every span of the words in the flat text: (start, end)."""
    spans = []
    for form in either_case(words):
        start = text.flat.find(form)
        while start >= 0:
            spans.append((start, start + len(form)))
            start = text.flat.find(form, start + 1)
    return sorted(spans)


def find_block(text, lines):
    """Every span of the lines, consecutive in the file, each as a reader
    sees it in a block (its indent gone): (start, end) in the flat text."""
    spans = []
    stripped = [line.strip() for line in text.lines]
    wanted = [line.strip() for line in lines]
    for first in range(len(stripped) - len(wanted) + 1):
        if stripped[first:first + len(wanted)] == wanted:
            end = first + len(wanted)
            spans.append((text.starts[first], text.starts[end] if end < len(text.starts) else len(text.flat)))
    return spans


# ---- The inventory.


@dataclasses.dataclass
class Place:
    file: str
    fact: str
    how: str
    words: str

    def line(self):
        return f"{self.file} | {self.fact} | {self.how} | {self.words}"


def read_inventory():
    places = []
    for number, line in enumerate(INVENTORY.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split(" | ", 3)
        if len(fields) != 4 or fields[2] not in HOWS or fields[0] not in TEXTS:
            fail(f"{INVENTORY.name}:{number} is not FILE | FACT | HOW | WORDS: {line}")
        places.append(Place(*fields))
    return places


def spans_of(text, place):
    if place.how == "shows":
        return find_block(text, place.words.split(" / "))
    return find_words(text, place.words)


def differs(place, value):
    """Why the place's words are not what the fact holds now, or None."""
    lines = fact_lines(value)
    if place.how == "says nothing more":
        return None if value == "" else f"it prints {value!r}"
    if place.how == "shows":
        shown = place.words.split(" / ")
        if shown == lines:
            return None
        diff = difflib.unified_diff(shown, lines, "the text", "the run", lineterm="", n=1)
        return "the lines differ:\n" + "\n".join(diff)
    if any(form in line for line in lines for form in either_case(place.words)):
        return None
    closest = difflib.get_close_matches(place.words, lines, n=1, cutoff=0)
    return f"it prints now: {closest[0]!r}" if closest else f"it prints {value!r}"


# The pieces of a fact that a text may quote: each line, each sentence of
# a line, what stands after a report's file name ("PARTY.ZKD: "), and a menu
# line's words after its number and its ENABLE or DISABLE ("the Autosave").
# Shorter pieces are too common to tell a quote.
def pieces(value):
    found = set()
    for line in fact_lines(value):
        line = line.strip()
        parts = [line, *re.split(r"(?<=\.) +(?=[A-Z])", line)]
        if ": " in line:
            parts.append(line.split(": ", 1)[1])
        menu_line = re.fullmatch(r"\d+ - (?:EN|DIS)ABLE (.+)", line)
        if menu_line:
            parts.append(menu_line[1])
        found.update(part for part in parts if len(part) >= 12)
    return found


def program_of(name):
    """The program a text is the manual of, or None."""
    stem = pathlib.Path(name).stem
    return stem if name.endswith(".6") else None


def blocks(texts, facts):
    """Each run of two lines or more shown whole in a text: a place."""
    found = []
    for fact, value in facts.items():
        lines = fact_lines(value)
        if len(lines) < 2:
            continue
        for name, text in texts.items():
            for start, _ in find_block(text, lines):
                found.append(Place(name, fact, "shows", " / ".join(lines)))
    return found


def unlisted(texts, places, facts):
    """The places where a text quotes a fact and the inventory lists none."""
    covered = {}
    for place in places:
        covered.setdefault(place.file, []).extend(spans_of(texts[place.file], place))
    found = []
    for fact, value in facts.items():
        for piece in sorted(pieces(value)):
            for name, text in texts.items():
                if fact == PAGE_CONTROLS and name in PAGE_SOURCES:
                    continue
                for start, end in find_words(text, piece):
                    if not any(low <= start and end <= high for low, high in covered.get(name, [])):
                        found.append((name, start, fact, piece))
    # A piece within a longer one found at the same place is that place; of
    # two runs that print it, a manual's own program's run, then the first.
    order = {fact: index for index, fact in enumerate(facts)}
    found.sort(key=lambda item: (item[0], item[1], -len(item[3]),
                                 re.match("[a-z]+", item[2])[0] != program_of(item[0]), order[item[2]]))
    places_found = []
    for name, start, fact, piece in found:
        if any(n == name and s <= start < s + len(p) for n, s, _, p in places_found):
            continue
        places_found.append((name, start, fact, piece))
    return places_found


def check(texts, places, facts):
    problems = []
    for place in places:
        text = texts[place.file]
        spans = spans_of(text, place)
        if not spans:
            problems.append(f"{place.file} no longer {place.how} the words the inventory lists "
                            f"for \"{place.fact}\": {place.words!r} (a place dropped: write the "
                            "inventory anew)")
            continue
        if place.fact not in facts:
            continue
        why = differs(place, facts[place.fact])
        if why:
            words = place.words
            if place.how == "shows":
                words = f"{words.split(' / ')[0]} ... ({len(words.split(' / '))} lines)"
            problems.append(f"{place.file}:{line_at(text, spans[0][0])} {place.how} "
                            f"{words!r}, and \"{place.fact}\" differs: {why}")
    for name, start, fact, piece in unlisted(texts, places, facts):
        problems.append(f"{name}:{line_at(texts[name], start)} quotes {piece!r} of \"{fact}\", "
                        "a place the inventory does not list")
    return problems


def write(texts, places, facts):
    kept = [p for p in places if spans_of(texts[p.file], p) and
            (p.fact not in facts or differs(p, facts[p.fact]) is None)]
    for place in blocks(texts, facts):
        if place not in kept:
            kept.append(place)
    for name, start, fact, piece in unlisted(texts, kept, facts):
        if Place(name, fact, "quotes", piece) not in kept:
            kept.append(Place(name, fact, "quotes", piece))
    order = {name: index for index, name in enumerate(TEXTS)}
    kept.sort(key=lambda p: (order[p.file], min(spans_of(texts[p.file], p))[0]))
    head = [line for line in INVENTORY.read_text(encoding="utf-8").splitlines()
            if line.startswith("#")]
    INVENTORY.write_text("\n".join(head + [p.line() for p in kept]) + "\n", encoding="utf-8")


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("check", "write") or sys.argv[2] not in ("native", *GIVEN_FACTS):
        sys.exit(__doc__)
    action, kind, source = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    if kind == "native" and len(sys.argv) == 7:
        facts = native_facts(*[os.path.realpath(path) for path in sys.argv[4:7]])
        facts.update(page_facts(source))
    elif kind in GIVEN_FACTS and len(sys.argv) == 5 and action == "check":
        facts = given_facts(kind, sys.argv[4])
    else:
        sys.exit(__doc__)
    texts = {name: read_text(source, name) for name in TEXTS if (source / name).exists()}
    places = read_inventory()
    if action == "write":
        write(texts, places, facts)
        print(f"wrote {INVENTORY}")
        return
    problems = check(texts, places, facts)
    if problems:
        for problem in problems:
            print(f"FAIL: {problem}")
        sys.exit(1)
    held = [p for p in places if p.fact in facts]
    print(f"PASSED: {len(held)} places in {len({p.file for p in held})} texts hold what "
          f"{len(facts)} runs print")


main()
