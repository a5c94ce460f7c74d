"""The README's Python examples: every pycon block of its section "Python"
runs as a doctest."""

import doctest
import pathlib
import re

import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def python_section():
    text = README.read_text(encoding="utf-8")
    start = text.index("\n## Python\n")
    end = text.index("\n## ", start + 1)
    return text[start:end]


def test_the_readme_has_python_examples():
    assert len(re.findall(r"```pycon\n", python_section())) >= 3


def test_the_readme_python_examples():
    pytest.importorskip("pandas")
    blocks = re.findall(r"```pycon\n(.*?)```", python_section(), re.S)
    parser = doctest.DocTestParser()
    test = parser.get_doctest("\n".join(blocks), {}, "README.md (Python)",
                              str(README), 0)
    runner = doctest.DocTestRunner(
        optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    result = runner.summarize(verbose=False)
    assert result.attempted > 20
    assert result.failed == 0, f"{result.failed} README example(s) failed"
