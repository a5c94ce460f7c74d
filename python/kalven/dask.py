"""calc_many over Dask collections, many formulas on many machines, and one
formula over the rows of a Dask DataFrame (evaluate_frame).

    import dask.bag
    import kalven.dask
    from dask.distributed import Client

    if __name__ == "__main__":
        client = Client()           # or Client("scheduler:8786")
        formulas = dask.bag.from_sequence(["+10/4", "@SQRT(2)"] * 1000,
                                          npartitions=8)
        values = kalven.dask.calc_series(formulas, decimal=",",
                                         list_separator=";").compute()

Each partition is evaluated by calc_many on an engine with the given
settings and cells, rebuilt on the worker; the worker processes must be able
to import kalven.

    import dask.dataframe
    frame = dask.dataframe.read_csv("orders-*.csv")
    totals = kalven.dask.evaluate_frame(
        frame, "+A1*B1", columns={"A": "price", "B": "qty"}).compute()
"""

from typing import Any, Dict, List, cast

from dask.bag.core import Bag as _Bag

from ._kalven import Engine
from . import _frames

__all__ = ["calc_series", "evaluate_frame"]


def _calc_partition(formulas: Any, settings: Dict[str, Any]) -> List[Any]:
    return Engine(**settings).calc_many(formulas)


def _calc_series_partition(formulas: Any, settings: Dict[str, Any]) -> Any:
    import pandas
    values = Engine(**settings).calc_many(formulas.tolist())
    return pandas.Series(values, index=formulas.index, name=formulas.name,
                         dtype=object)


def _calc_frame_partition(formulas: Any, settings: Dict[str, Any]) -> Any:
    return Engine(**settings).calc_many(formulas, as_frame=True)


def _calc_bag_frame_partition(formulas: Any,
                              settings: Dict[str, Any]) -> Any:
    return Engine(**settings).calc_many(list(formulas), as_frame=True)


def calc_series(collection: Any, *, as_frame: bool = False,
                **settings: Any) -> Any:
    """The values of a Dask collection of formulas, lazy: a dask.bag.Bag of
    formulas gives a Bag of values, a dask.dataframe.Series a Series (same
    index and name, dtype object).

    as_frame=True gives a dask.dataframe.DataFrame instead, the partitions
    those of calc_many(..., as_frame=True) (columns value, kind, text,
    error, code, offset, reason, typed as there): for a Series on the
    Series' index, for a Bag on an index that counts each partition's
    formulas from 0.

    The keywords are Engine's (profile, functions, decimal, list_separator,
    thousands, code_page, sort_order, cells): the engine is made here, so a
    profile is read where calc_series is called, and its settings and cells
    go to the workers (a cells callable as Dask sends functions). .compute()
    gives what Engine(**settings).calc_many gives, in order.
    """
    engine = Engine(**settings)
    state = engine.settings
    if engine.cells is not None:
        state["cells"] = engine.cells
    # Dask's collections carry no types on their methods: used as Any.
    if isinstance(collection, _Bag):
        if not as_frame:
            return cast(Any, collection).map_partitions(_calc_partition,
                                                        state)
        import dask
        import dask.dataframe
        delayed = cast(Any, dask).delayed
        parts = [delayed(_calc_bag_frame_partition)(part, state)
                 for part in cast(Any, collection).to_delayed()]
        return cast(Any, dask.dataframe).from_delayed(
            parts, meta=_frames.empty_frame())
    # dask.dataframe needs pandas: only for a Series.
    from dask.dataframe.core import Series as _Series
    if isinstance(collection, _Series):
        import pandas
        series = cast(Any, collection)
        if as_frame:
            meta = _frames.empty_frame(series._meta.index)
            return series.map_partitions(_calc_frame_partition, state,
                                         meta=meta)
        meta = pandas.Series([], name=series.name, dtype=object)
        return series.map_partitions(_calc_series_partition, state,
                                     meta=meta)
    raise TypeError("calc_series takes a dask.bag.Bag or a "
                    "dask.dataframe.Series of formulas, not "
                    + type(collection).__name__)


def evaluate_frame(frame: Any, formula: Any, columns: Any = None, *,
                   threads: int = 1, kinds: bool = False,
                   dtype: Any = "float64", **settings: Any) -> Any:
    """kalven.evaluate_frame over a dask.dataframe.DataFrame, lazy: a Dask
    Series on the frame's index (a DataFrame of value and kind with
    kinds=True), each partition evaluated by kalven.evaluate_frame on a
    worker.

    A text is compiled here, on kalven.Engine(**settings), so a formula
    that does not compile raises kalven.CompileError at once; the Formula
    goes to the workers as it pickles (its engine's settings and cells, its
    text and compile cell). The values are float64 unless dtype=object is
    given (a Dask collection's type is known before it is computed): a
    string among the values of a float64 result raises ValueError when the
    partition is computed.
    """
    import pandas
    compiled = _frames.compiled_formula(formula, settings)
    wanted = _frames.result_dtype(dtype)
    if wanted is None:
        raise ValueError("a Dask collection's type is known before it is "
                         "computed: dtype is float64 or object")
    dask_frame = cast(Any, frame)
    if not isinstance(getattr(dask_frame, "_meta", None), pandas.DataFrame):
        raise TypeError("evaluate_frame takes a dask.dataframe.DataFrame, "
                        "not " + type(frame).__name__)
    meta = _frames.empty_rows(wanted, dask_frame._meta.index, kinds)
    return dask_frame.map_partitions(
        _frames.evaluate_frame, compiled, columns, threads=threads,
        kinds=kinds, dtype=wanted, meta=meta)
