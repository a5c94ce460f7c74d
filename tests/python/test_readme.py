"""The README's Python examples: the pycon blocks of each of its sections
"Python", "A formula over a table" and "Sheets" run as one doctest."""

import doctest
import pathlib
import re

import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def section(title):
    """The README's section of that title, its subsections included."""
    text = README.read_text(encoding="utf-8")
    start = text.index(f"\n## {title}\n")
    end = text.index("\n## ", start + 1)
    return text[start:end]


def run_examples(title):
    """Runs the section's pycon blocks as one doctest; the examples it
    attempted."""
    blocks = re.findall(r"```pycon\n(.*?)```", section(title), re.S)
    parser = doctest.DocTestParser()
    test = parser.get_doctest("\n".join(blocks), {}, f"README.md ({title})",
                              str(README), 0)
    runner = doctest.DocTestRunner(
        optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    result = runner.summarize(verbose=False)
    assert result.failed == 0, f"{result.failed} README example(s) failed"
    return result.attempted


def test_the_readme_has_python_examples():
    assert len(re.findall(r"```pycon\n", section("Python"))) >= 3


def test_the_readme_python_examples():
    pytest.importorskip("pandas")
    assert run_examples("Python") > 20


def test_the_readme_examples_of_a_formula_over_a_table():
    pytest.importorskip("pandas")
    pytest.importorskip("dask.dataframe")
    assert run_examples("A formula over a table") > 10


def test_the_readme_examples_of_sheets():
    pytest.importorskip("pandas")
    assert run_examples("Sheets") > 10
