"""calc_many over Dask collections: many formulas on many machines.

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
"""

from typing import Any, Dict, List, cast

from dask.bag.core import Bag as _Bag

from ._kalven import Engine
from . import _frames

__all__ = ["calc_series"]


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
