"""National settings, the settings record, pickling."""

import os
import pickle
import re

import pytest

import kalven


def test_national_settings_by_keyword():
    e = kalven.Engine(decimal=",", list_separator=";", thousands=".")
    assert e.text("+10/4") == "2,5"
    assert e.calc("+10/4") == 2.5
    assert e.calc("@SUM(1,5;2)") == 3.5
    assert e.settings == {"decimal": ",", "list_separator": ";",
                          "thousands": ".", "code_page": 1004,
                          "sort_order": "NumbersLast",
                          "functions": "faithful", "seed": None}


def test_a_profile_and_keywords_over_it(tmp_path):
    profile = tmp_path / "profile.ini"
    profile.write_text("[INTL]\nsDecimal=,\nsList=;\n[KALVEN]\n"
                       "SortOrder=ASCII\n")
    e = kalven.Engine(profile=profile)
    assert e.text("+10/4") == "2,5"
    assert e.settings["sort_order"] == "ASCII"
    assert kalven.Engine(profile=str(profile), decimal=".").text(
        "+10/4") == "2.5"


def test_a_profile_that_cannot_be_read_raises(tmp_path):
    with pytest.raises(FileNotFoundError):
        kalven.Engine(profile=tmp_path / "none.ini")
    with pytest.raises(IsADirectoryError):
        kalven.Engine(profile=tmp_path)
    os.mkfifo(tmp_path / "fifo")
    with pytest.raises(OSError, match="not a regular file"):
        kalven.Engine(profile=tmp_path / "fifo")


def test_the_settings_record_and_pickling_rebuild_the_engine(tmp_path):
    profile = tmp_path / "profile.ini"
    profile.write_text("[INTL]\nsDecimal=,\nsList=;\n")
    e = kalven.Engine(profile=profile, sort_order="NumbersFirst")
    profile.unlink()  # a copy needs the settings alone
    for copy in (kalven.Engine(**e.settings), pickle.loads(pickle.dumps(e))):
        assert copy.settings == e.settings
        assert copy.text("@SUM(1,5;2)") == "3,5"
        assert repr(copy) == repr(e)


def test_values_and_errors_pickle():
    values = kalven.Engine().calc_many(["@NA", "+1/0", "+1+", "+2"])
    copy = pickle.loads(pickle.dumps(values))
    assert copy[0] is kalven.NA and copy[1] is kalven.ERR
    assert copy[2] == kalven.CompileError("+1+", 3, "formula ends too early")
    assert copy == values
    error = pickle.loads(pickle.dumps(kalven.EngineError(15, "x")))
    assert (error.code, error.text) == (15, "x")


@pytest.mark.parametrize("settings, error", [
    ({"decimal": ""}, ValueError),
    ({"decimal": ",,"}, ValueError),
    ({"decimal": "\0"}, ValueError),
    ({"decimal": "€"}, ValueError),
    ({"decimal": 44}, TypeError),
    ({"code_page": 1252}, ValueError),
    ({"code_page": "850"}, TypeError),
    ({"sort_order": "Numbers"}, ValueError),
    ({"colour": "red"}, TypeError),
])
def test_unusable_settings_raise(settings, error):
    with pytest.raises(error):
        kalven.Engine(**settings)


def test_threads_take_the_settings_a_profile_gave(tmp_path):
    profile = tmp_path / "profile.ini"
    profile.write_text("[INTL]\nsDecimal=,\n")  # the decimal separates too
    e = kalven.Engine(profile=str(profile))
    texts = ["1,5*2", "+10/4"] * 50
    assert e.calc_many(texts, threads=4) == e.calc_many(texts, threads=1)
    assert e.calc_many(texts, threads=4)[:2] == [3.0, 2.5]


def test_the_function_mode_is_a_setting():
    e = kalven.Engine(functions="complete")
    assert e.calc("@ISERR(1/0)") == 1.0 and e.calc('@LEFT("ABC",2)') == "AB"
    assert kalven.Engine().calc("@ISERR(1/0)") is kalven.NA
    assert e.settings["functions"] == "complete"
    for copy in (kalven.Engine(**e.settings), pickle.loads(pickle.dumps(e))):
        assert copy.settings == e.settings
        assert copy.calc("@ISERR(1/0)") == 1.0
    assert "functions='complete'" in repr(e)
    with pytest.raises(ValueError, match='"faithful" or "complete"'):
        kalven.Engine(functions="full")
    with pytest.raises(TypeError):
        kalven.Engine(functions=1)


# National characters the library refuses, and what it says.
UNUSABLE = [
    ({"decimal": "1"}, "decimal '1' cannot be used"),
    ({"decimal": "E"}, "decimal 'E' cannot be used"),
    ({"decimal": "\n"}, "decimal '\\n' cannot be used"),
    ({"list_separator": "+"}, "list_separator '+' cannot be used"),
    ({"thousands": " "}, "thousands ' ' cannot be used"),
    ({"thousands": '"'}, "thousands '\"' cannot be used"),
    ({"decimal": ","}, "decimal and list_separator are both ','"),
    ({"decimal": ";", "list_separator": ";"}, "are both ';'"),
]


@pytest.mark.parametrize("settings, message", UNUSABLE,
                         ids=[m for _, m in UNUSABLE])
def test_a_national_character_the_library_refuses_is_a_value_error(
        settings, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        kalven.Engine(**settings)


def test_usable_national_characters(tmp_path):
    e = kalven.Engine(decimal="·", list_separator=";", thousands="\u00a0")
    assert e.text("+10/4") == "2·5" and e.calc("@SUM(1·5;2)") == 3.5
    # A profile's own reading stays: its character is used (and reported).
    profile = tmp_path / "profile.ini"
    profile.write_text("[INTL]\nsDecimal=1\n")
    assert kalven.Engine(profile=profile).settings["decimal"] == "1"
    with pytest.raises(ValueError, match="decimal '1' cannot be used"):
        kalven.Engine(profile=profile, sort_order="ASCII")


def test_a_seed_starts_the_rand_sequence():
    e = kalven.Engine(seed=0x1E32321E)
    first = e.calc_many(["@RAND"] * 8, threads=4)
    assert len(set(first)) == 8 and all(0 <= v < 1 for v in first)
    assert kalven.Engine(seed=0x1E32321E).calc_many(["@RAND"] * 8) == first
    assert e.calc("@RAND") not in first  # the sequence goes on
    assert kalven.Engine(seed=1).calc("@RAND") != first[0]
    assert e.settings["seed"] == 0x1E32321E
    copy = pickle.loads(pickle.dumps(e))
    assert copy.settings == e.settings and copy.calc("@RAND") == first[0]
    assert kalven.Engine(**e.settings).calc("@RAND") == first[0]
    for seed, error in ((-1, ValueError), (2**32, ValueError),
                        (1.5, TypeError), (True, TypeError)):
        with pytest.raises(error, match="seed is an int"):
            kalven.Engine(seed=seed)
