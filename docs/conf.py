# Sphinx settings of the macro writers' reference: HTML, and man pages with
# one page per export (section 3) and the overview and recipes (section 7).
# Each page's one-line summary is its ":summary:" field.
import pathlib
import re

project = "MacroFunction"
author = "the MacroFunction developers"
root_doc = "index"
exclude_patterns = []
highlight_language = "none"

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


man_pages = [("intro", "macrofunction", _summary(_here / "intro.rst"), [author], 7)]
man_pages += [(f"exports/{p.stem}", p.stem, _summary(p), [author], 3)
              for p in sorted((_here / "exports").glob("*.rst"))]
man_pages += [("recorder", "mfrecord", _summary(_here / "recorder.rst"), [author], 1)]
man_pages += [(f"recipes/{p.stem}", f"macrofunction-{p.stem}", _summary(p), [author], 7)
              for p in sorted((_here / "recipes").glob("*.rst"))]
