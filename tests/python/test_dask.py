"""kalven.dask on a LocalCluster of two worker processes."""

import os
import pathlib

import pytest

import kalven
from conftest import corpus_formulas

dask_bag = pytest.importorskip("dask.bag")
dask_dataframe = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")
pandas = pytest.importorskip("pandas")

import kalven.dask  # noqa: E402  (after the skips: it needs dask)

# distributed's own use of tornado, not this package's.
pytestmark = pytest.mark.filterwarnings(
    "ignore:make_current is deprecated:DeprecationWarning")


def _calc_on_worker(engine, formula):
    return engine.text(formula), os.getpid()


@pytest.fixture(scope="module")
def client():
    # The worker processes import kalven from where this process does.
    package_parent = str(pathlib.Path(kalven.__file__).parents[1])
    path = os.environ.get("PYTHONPATH", "")
    os.environ["PYTHONPATH"] = os.pathsep.join(
        p for p in (package_parent, path) if p)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1,
                                  processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster:
        with distributed.Client(cluster) as c:
            yield c
    os.environ["PYTHONPATH"] = path


def test_bags_and_series_give_what_calc_many_gives(client):
    formulas = (corpus_formulas() + ["+1+*2", '+"é"', "@SUM(1;2)"]) * 40
    settings = {"decimal": ",", "list_separator": ";"}
    expected = kalven.Engine(**settings).calc_many(formulas)

    bag = dask_bag.from_sequence(formulas, npartitions=7)
    values = kalven.dask.calc_series(bag, **settings)
    assert isinstance(values, dask_bag.Bag)
    assert values.compute() == expected

    series = dask_dataframe.from_pandas(
        pandas.Series(formulas, name="formula"), npartitions=5)
    values = kalven.dask.calc_series(series, **settings)
    assert isinstance(values, dask_dataframe.Series)
    computed = values.compute()
    assert computed.name == "formula"
    assert computed.tolist() == expected


def test_an_engine_is_rebuilt_on_a_worker(client):
    engine = kalven.Engine(decimal=",", list_separator=";")
    text, pid = client.submit(_calc_on_worker, engine, "+10/4").result()
    assert text == "2,5" and pid != os.getpid()
    engine = kalven.Engine(cells={"A1": 2.5})
    text, pid = client.submit(_calc_on_worker, engine, "+A1*2").result()
    assert text == "5" and pid != os.getpid()


def test_the_workers_read_the_cells(client):
    bag = dask_bag.from_sequence(["+A1", "@SUM(A1..B2)"] * 10, npartitions=3)
    mapped = kalven.dask.calc_series(bag, cells={"A1": 2, "b2": 3})
    assert mapped.compute() == [2.0, 5.0] * 10
    cells = kalven.dask.calc_series(bag, cells=lambda c, r: c + r)
    assert cells.compute() == [1.0, 8.0] * 10


def test_calc_series_takes_only_bags_and_series():
    with pytest.raises(TypeError):
        kalven.dask.calc_series(["+1"])


def test_frames_of_values_on_the_workers(client):
    formulas = ["+10/4", "+1+", '+"x"', "@NA", '@LEFT("ABC",1)'] * 30
    settings = {"functions": "complete"}
    expected = kalven.Engine(**settings).calc_many(formulas, as_frame=True)
    series = dask_dataframe.from_pandas(
        pandas.Series(formulas, index=range(100, 100 + len(formulas))),
        npartitions=4)
    frame = kalven.dask.calc_series(series, as_frame=True, **settings)
    assert isinstance(frame, dask_dataframe.DataFrame)
    assert frame.dtypes.to_dict() == expected.dtypes.to_dict()
    computed = frame.compute()
    assert list(computed.index) == list(range(100, 100 + len(formulas)))
    assert computed.drop(columns="error").reset_index(drop=True).equals(
        expected.drop(columns="error"))
    bag = dask_bag.from_sequence(formulas, npartitions=3)
    computed = kalven.dask.calc_series(bag, as_frame=True,
                                       **settings).compute()
    assert computed["text"].tolist() == expected["text"].tolist()
    assert computed["kind"].tolist() == expected["kind"].tolist()


def test_the_workers_take_the_function_mode(client):
    bag = dask_bag.from_sequence(["@ISERR(1/0)"] * 20, npartitions=4)
    assert kalven.dask.calc_series(bag, functions="complete").compute() == [
        1.0] * 20
    engine = kalven.Engine(functions="complete")
    text, _ = client.submit(_calc_on_worker, engine, '@LEFT("AB",1)').result()
    assert text == "A"


def test_a_formula_over_a_dask_frames_partitions(client):
    orders = pandas.DataFrame(
        {"price": [2.5, 4.0, None, 10.0, 1.5] * 20,
         "qty": [4, 3, 2, 0, 1] * 20,
         "name": ["pen", None, "ink", "pad", "cap"] * 20},
        index=range(200, 300))
    frame = dask_dataframe.from_pandas(orders, npartitions=4)
    settings = {"decimal": ",", "list_separator": ";"}
    text = "@SUM(A1*B1;0,5)"
    totals = kalven.dask.evaluate_frame(frame, text, threads=2,
                                        columns={"A": "price", "B": "qty"},
                                        **settings)
    assert isinstance(totals, dask_dataframe.Series)
    assert totals.dtype == "float64"
    expected = kalven.evaluate_frame(orders, text,
                                     columns={"A": "price", "B": "qty"},
                                     **settings)
    assert totals.compute().equals(expected)

    formula = kalven.Engine(functions="complete").compile(
        "@IF(@ISSTRING(C1),C1,A1/B1)")
    kinds = kalven.dask.evaluate_frame(frame, formula, kinds=True,
                                       dtype=object)
    assert list(kinds.dtypes.index) == ["value", "kind"]
    computed = kinds.compute()
    assert computed.equals(kalven.evaluate_frame(orders, formula, kinds=True))
    assert computed["kind"].tolist()[:4] == ["string", "number", "string",
                                             "string"]
    with pytest.raises(ValueError, match="dtype=object"):
        kalven.dask.evaluate_frame(frame, formula).compute()
    with pytest.raises(kalven.CompileError):
        kalven.dask.evaluate_frame(frame, "+A1+")
    with pytest.raises(TypeError):
        kalven.dask.evaluate_frame(orders, "+A1")
