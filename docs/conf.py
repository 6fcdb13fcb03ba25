# Sphinx settings of the macro writers' reference: HTML, and man pages with
# one page per export (section 3) and the overview and recipes (section 7).
# Each page's one-line summary is its ":summary:" field.
import pathlib
import re

project = "MacroFunction"
author = "the MacroFunction developers"
# The licence the HTML footer names; the project states none yet, and the
# footer then names none.
licence = ""
html_context = {"authors": author, "licence": licence}
root_doc = "index"
exclude_patterns = []
highlight_language = "none"
templates_path = ["_templates"]

html_theme = "alabaster"
html_title = "MacroFunction for macro writers"
html_show_sourcelink = False
html_copy_source = False
html_show_sphinx = False

man_make_section_directory = True
man_show_urls = False

_here = pathlib.Path(__file__).parent


def _summary(page):
    found = re.search(r"^:summary: (.+)$", page.read_text(), re.M)
    if not found:
        raise ValueError(f"{page} has no :summary: field")
    return found[1]


man_pages = [("intro", "macrofunction", _summary(_here / "intro.rst"), [author], 7),
             ("concurrency", "macrofunction-concurrency", _summary(_here / "concurrency.rst"),
              [author], 7)]
man_pages += [(f"exports/{p.stem}", p.stem, _summary(p), [author], 3)
              for p in sorted((_here / "exports").glob("*.rst"))]
man_pages += [("recorder", "mfrecord", _summary(_here / "recorder.rst"), [author], 1)]
man_pages += [(f"recipes/{p.stem}", f"macrofunction-{p.stem}", _summary(p), [author], 7)
              for p in sorted((_here / "recipes").glob("*.rst"))]


# Each export page's synopsis comes from the header, so that the two cannot
# disagree:  .. mf-synopsis:: NAME
from docutils import nodes  # noqa: E402
from docutils.parsers.rst import Directive  # noqa: E402
from sphinx import addnodes  # noqa: E402

_header = _here.parent / "include" / "MacroFunction.h"
_width = 73  # a man page's code starts 7 columns in


def _declarations():
    """NAME: (result type, [parameters]) of every exported function."""
    text = re.sub(r"/\*.*?\*/", "", _header.read_text(), flags=re.S)
    found = {}
    for result, name, params in re.findall(
            r"MF_EXPORT\s+([\w ]+?)\s+MF_CALL\s+(\w+)\s*\(([^;]*?)\);", text, re.S):
        params = " ".join(params.split())
        found[name] = (result, [] if params == "void" else [p.strip() for p in params.split(",")])
    return found


def _wrapped(head, pieces, tail):
    """head, then the pieces joined by ", " and wrapped under the first one."""
    if not pieces:
        return head + tail
    lines, line = [], head
    for i, piece in enumerate(pieces):
        piece += tail if i == len(pieces) - 1 else ","
        if line.strip() and line != head and len(line) + 1 + len(piece) > _width:
            lines.append(line)
            line = " " * len(head) + piece
        else:
            line += ("" if line == head else " ") + piece
    return "\n".join(lines + [line])


def _call(name, params):
    """The call as the examples' transcripts write it: a variable that the
    export fills is given by its address."""
    words = []
    for p in params:
        word = re.search(r"(\w+)$", p)[1]
        words.append("&" + word if re.fullmatch(r"int32_t \*\w+", p) else word)
    return f"{name}({', '.join(words)})"


class Synopsis(Directive):
    required_arguments = 1

    def run(self):
        name = self.arguments[0]
        if name == "MacroFunction":
            code = ("class MacroFunction {\npublic:\n    MacroFunction();\n};")
            calls = ["_ZN13MacroFunctionC1Ev()", "_ZN13MacroFunctionC2Ev()"]
        else:
            declared = _declarations()
            if name not in declared:
                raise self.error(f"{_header.name} declares no export {name}")
            result, params = declared[name]
            code = _wrapped(f"{result} {name}(", params or ["void"], ");")
            calls = [_call(name, params)]
        index = addnodes.index(entries=[("single", name, f"index-{name}", "", None)])
        target = nodes.target("", "", ids=[f"index-{name}"])
        block = nodes.literal_block("", f"#include <MacroFunction.h>\n\n{code}", language="c")
        said = nodes.paragraph("", "In a transcript: " if len(calls) == 1 else "In transcripts: ")
        for i, call in enumerate(calls):
            said += nodes.literal(call, call)
            said += nodes.Text(", " if i < len(calls) - 1 else ".")
        return [index, target, block, said]


def _man_finished(app, error):
    """Man pages as the field writes them: no hyphenation, ragged right, and
    code at the text's margin, so that a transcript line fits in 80
    columns."""
    if error or app.builder.name != "man":
        return
    for page in pathlib.Path(app.outdir).glob("man*/*.[0-9]"):
        text = page.read_text()
        text = re.sub(r"^(\.TH .*)$", r"\1\n.nh\n.ad l", text, count=1, flags=re.M)
        text = text.replace(".INDENT 0.0\n.INDENT 3.5\n.sp\n.nf\n", ".INDENT 0.0\n.INDENT 0.0\n.sp\n.nf\n")
        # A reference's \% is a hyphenation point even without hyphenation:
        # "(\%CRC)" would break as "(-" and "CRC)".
        text = text.replace("\\%", "")
        page.write_text(text)


def setup(app):
    app.add_directive("mf-synopsis", Synopsis)
    app.connect("build-finished", _man_finished)
    return {"parallel_read_safe": True}
