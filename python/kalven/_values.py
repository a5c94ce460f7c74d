"""The values and exceptions of kalven, which the extension hands out."""

import enum
from typing import Any, NamedTuple, Optional, Tuple, Type, Union


class Special:
    """The engine's two values that are neither number nor string: NA and ERR.

    Each is a singleton (compare with ``is``), pickles as itself and shows as
    ``kalven.NA`` / ``kalven.ERR``; str() gives the engine's text.
    """

    __module__ = "kalven"
    __slots__ = ("_name",)

    def __init__(self, name: str) -> None:
        self._name = name

    def __repr__(self) -> str:
        return "kalven." + self._name

    def __str__(self) -> str:
        return self._name

    def __reduce__(self) -> str:
        return self._name


NA = Special("NA")
"""NA, "not available" (cell references without cells evaluate to it)."""

ERR = Special("ERR")
"""ERR, the error value (1/0, @SQRT(-1))."""


QUOTED_CHARACTERS = 80
"""How much of a formula a message quotes."""


def _quoted(formula: Union[str, bytes]) -> str:
    """The formula as a message quotes it: the repr of its first 80
    characters, and "..." after them when there are more."""
    if len(formula) <= QUOTED_CHARACTERS:
        return repr(formula)
    return repr(formula[:QUOTED_CHARACTERS]) + "..."


class CompileError(ValueError):
    """The text does not compile.

    ``offset`` is the index in the formula (a leading ``+`` counts) of the
    character where it stopped being a formula, or its length when it ended
    too early; ``reason`` says why ("operand expected", "unknown function",
    "contains a NUL byte", "U+20AC EURO SIGN cannot be written in code page
    1004", ...); ``formula`` is the text as given; ``hint`` says how the
    text would be written when it shows a habit of other spreadsheets
    ("formulas begin with + or @: +2*3" for "=2*3"), else None. The message
    quotes at most the first 80 characters of the text, and the hint. Two
    compile errors are equal when their formula, offset and reason are.
    """

    __module__ = "kalven"

    def __init__(self, formula: Union[str, bytes], offset: int,
                 reason: str, hint: Optional[str] = None) -> None:
        message = f"{reason} at offset {offset} of {_quoted(formula)}"
        if hint:
            message += f" ({hint})"
        super().__init__(message)
        self.formula = formula
        self.offset = offset
        self.reason = reason
        self.hint = hint

    def __reduce__(self) -> Tuple[Type["CompileError"],
                                  Tuple[Union[str, bytes], int, str,
                                        Optional[str]]]:
        return (type(self), (self.formula, self.offset, self.reason,
                             self.hint))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, CompileError):
            return NotImplemented
        return ((self.formula, self.offset, self.reason)
                == (other.formula, other.offset, other.reason))

    def __hash__(self) -> int:
        return hash((self.formula, self.offset, self.reason))


class EngineError(RuntimeError):
    """The engine failed otherwise: ``code`` is its result code (15 for a full
    evaluation stack, 70 for no instance, ...), ``text`` that code's text.
    Two engine errors are equal when their codes are.
    """

    __module__ = "kalven"

    def __init__(self, code: int, text: str) -> None:
        super().__init__(f"engine error {code}: {text}")
        self.code = code
        self.text = text

    def __reduce__(self) -> Tuple[Type["EngineError"], Tuple[int, str]]:
        return (type(self), (self.code, self.text))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, EngineError):
            return NotImplemented
        return self.code == other.code

    def __hash__(self) -> int:
        return hash(self.code)


class Function(NamedTuple):
    """One @function the engine knows."""

    name: str
    """As a formula writes it, "(" included when it takes arguments."""
    signature: str
    """How it is called, "@PMT(principal, rate, term)"; "" when unknown."""
    description: str
    """One line on what it gives; "" when unknown."""


# Shown and pickled as kalven.Function, as the other names are (a NamedTuple
# takes no __module__ in its body under the type checkers).
Function.__module__ = "kalven"


Value = Union[float, str, Special]
"""What a formula gives."""

CellValue = Union[float, int, str, Special, None]
"""What a cell holds: a number (an int a float holds exactly), a string, NA,
ERR, or None for nothing."""


class Kind(enum.IntEnum):
    """The kind of a value in the kinds array of Formula.evaluate_rows (the
    C interface's kalven_kind)."""

    NUMBER = 1
    STRING = 2
    NA = 3
    ERR = 4


Kind.__module__ = "kalven"


class Reference(NamedTuple):
    """A cell or range a formula reads (Formula.references): its top left
    and bottom right corners as A1-style names, resolved at the formula's
    compile cell, with the "$" of each coordinate the formula writes
    ("$A$1"); a single cell has first == last. str() gives the cell's name,
    or the range as the formula language writes it ("A1..B3")."""

    first: str
    last: str

    def __str__(self) -> str:
        return self.first if self.first == self.last \
            else self.first + ".." + self.last


Reference.__module__ = "kalven"


class _RowsFields(NamedTuple):
    numbers: Any
    """The values: a float64 array, 0 where the value is no number."""
    kinds: Any
    """Their kinds: a uint8 array of Kind values."""


class Rows(_RowsFields):
    """What Formula.evaluate_rows gives: the named tuple (numbers, kinds) of
    a float64 array and a uint8 array of Kind values, a record each.
    ``texts`` is None, or, when evaluate_rows was asked for them
    (texts=True), an object array of the string results' texts, None for
    every record whose value is no string."""

    texts: Optional[Any] = None


Rows.__module__ = "kalven"
