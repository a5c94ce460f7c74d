"""Fixtures of the Python package's tests.

CTest runs them with the build tree's package on PYTHONPATH and
KALVEN_PROFILE set but empty, so no user's profile changes a result.
"""

import pathlib

import pytest

import kalven

CORPUS = pathlib.Path(__file__).resolve().parents[2] / "bench" / "corpus.tsv"


def corpus_formulas():
    """The engine's texts of the benchmark corpus."""
    lines = CORPUS.read_text(encoding="ascii").splitlines()
    return [line.split("\t")[0] for line in lines if line]


@pytest.fixture
def engine():
    with kalven.Engine() as e:
        yield e
