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

from typing import Any, Dict, List

import dask.bag as _bag

from ._kalven import Engine

__all__ = ["calc_series"]


def _calc_partition(formulas: Any, settings: Dict[str, Any]) -> List[Any]:
    return Engine(**settings).calc_many(formulas)


def _calc_series_partition(formulas: Any, settings: Dict[str, Any]) -> Any:
    import pandas
    values = Engine(**settings).calc_many(formulas.tolist())
    return pandas.Series(values, index=formulas.index, name=formulas.name,
                         dtype=object)


def calc_series(collection: Any, **settings: Any) -> Any:
    """The values of a Dask collection of formulas, the same kind of
    collection, lazy: a dask.bag.Bag of formulas gives a Bag of values, a
    dask.dataframe.Series a Series (same index and name, dtype object).

    The keywords are Engine's (profile, decimal, list_separator, thousands,
    code_page, sort_order, cells): the engine is made here, so a profile is
    read where calc_series is called, and its settings and cells go to the
    workers (a cells callable as Dask sends functions). .compute() gives what
    Engine(**settings).calc_many gives, in order.
    """
    engine = Engine(**settings)
    state = engine.settings
    if engine.cells is not None:
        state["cells"] = engine.cells
    if isinstance(collection, _bag.Bag):
        return collection.map_partitions(_calc_partition, state)
    import dask.dataframe as _dataframe  # needs pandas: only for a Series
    if isinstance(collection, _dataframe.Series):
        import pandas
        meta = pandas.Series([], name=collection.name, dtype=object)
        return collection.map_partitions(_calc_series_partition, state,
                                         meta=meta)
    raise TypeError("calc_series takes a dask.bag.Bag or a "
                    "dask.dataframe.Series of formulas, not "
                    + type(collection).__name__)
