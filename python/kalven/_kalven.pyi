from os import PathLike
from types import TracebackType
from typing import Any, Callable, Dict, Iterable, List, Literal, Mapping, Optional, Tuple, Type, Union, overload

from ._values import CellValue, Value

__version__: str

Formula = Union[str, bytes]
# A mapping of cell names ("A1", "b2", "$C$3") to values, a pandas DataFrame
# (its first column A, its first row 1), or a callable cells(column, row) ->
# value (column 0 is A, rows from 1).
Cells = Union[Mapping[str, CellValue], Callable[[int, int], CellValue], Any]
Profile = Union[str, bytes, PathLike[str], PathLike[bytes]]

class Engine:
    def __init__(
        self,
        *,
        profile: Optional[Profile] = ...,
        functions: Optional[Literal["faithful", "complete"]] = ...,
        seed: Optional[int] = ...,
        decimal: Optional[str] = ...,
        list_separator: Optional[str] = ...,
        thousands: Optional[str] = ...,
        code_page: Optional[int] = ...,
        sort_order: Optional[str] = ...,
        cells: Optional[Cells] = ...,
    ) -> None: ...
    def calc(self, formula: Formula, *, cells: Optional[Cells] = ...) -> Value: ...
    def text(self, formula: Formula, *, cells: Optional[Cells] = ...) -> str: ...
    def bytecode(self, formula: Formula) -> bytes: ...
    def check(self, formula: Formula) -> None: ...
    @overload
    def calc_many(
        self,
        formulas: Iterable[Formula],
        threads: int = ...,
        *,
        cells: Optional[Cells] = ...,
        as_frame: Literal[False] = ...,
    ) -> List[Union[Value, Exception]]: ...
    @overload
    def calc_many(
        self, formulas: Iterable[Formula], threads: int = ..., *, cells: Optional[Cells] = ..., as_frame: Literal[True]
    ) -> Any: ...
    @property
    def settings(self) -> Dict[str, Any]: ...
    @property
    def cells(self) -> Union[Dict[str, Value], Callable[[int, int], CellValue], None]: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Engine": ...
    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...

def _functions() -> List[Tuple[str, str, str]]: ...
def _encode(text: Formula, code_page: int) -> bytes: ...
def _decode(text: bytes, code_page: int) -> str: ...
def _time_c_interface(formulas: List[bytes], rounds: int) -> float: ...
