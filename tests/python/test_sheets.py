"""kalven.Sheet: cells entered as typed, recalculated in dependency order,
cycles, batches, range names, CSV and pandas."""

import logging
import math

import pytest

import kalven
from kalven import ERR, NA

# (text entered, its value, its entry as formula() gives it)
ENTRIES = [
    ("12", 12.0, "12"),
    ("-1.5", -1.5, "-1.5"),
    ("1E5", 100000.0, "100000"),
    ("+A9*2", 0.0, "+A9*2"),
    ("@SUM(1,2)", 3.0, "@SUM(1,2)"),
    ("(2)*3", 6.0, "(2)*3"),
    (".5+1", 1.5, ".5+1"),
    ("'+A1", "+A1", "'+A1"),
    ('"12', "12", "'12"),
    ("^x", "x", "x"),
    ("1+2", "1+2", "1+2"),
    ("2024-01-05", "2024-01-05", "2024-01-05"),
    ("=SUM(A1:A3)", "=SUM(A1:A3)", "=SUM(A1:A3)"),
    ("pen", "pen", "pen"),
    ("", None, ""),
]


@pytest.mark.parametrize("text,value,entry", ENTRIES)
def test_a_text_is_entered_as_a_user_types_it(text, value, entry):
    sheet = kalven.Sheet()
    sheet["B2"] = text
    assert sheet["B2"] == value and type(sheet["B2"]) is type(value)
    assert sheet.formula("B2") == entry
    # The entry reads back as the same cell.
    copy = kalven.Sheet()
    copy["B2"] = sheet.formula("B2")
    assert copy["B2"] == value


def test_values_follow_the_cells_they_read():
    sheet = kalven.Sheet()
    sheet["A1"] = 5
    sheet["A2"] = "+A1*2"
    sheet[(1, 5)] = "+A4+1"  # B5 reads A4, as seen from B5
    sheet["A4"] = 2.5
    assert sheet["A2"] == 10.0 and sheet["b5"] == 3.5
    sheet["A1"] = 7
    assert sheet["$A$2"] == 14.0
    del sheet["A1"]
    assert sheet["A1"] is None and sheet["A2"] == 0.0
    sheet["A1"] = NA
    assert sheet["A2"] is NA and sheet.formula("A1") == "@NA"
    sheet["A1"] = ERR
    assert sheet["A2"] is ERR
    sheet["A1"] = None
    assert sheet["A1"] is None and sheet.formula("A1") == ""
    assert sheet["IV8192"] is None


def test_a_sheets_values_are_its_formulas_run_at_their_cells():
    sheet = kalven.Sheet()
    texts = {"A1": "3", "A2": "+A1*2", "B1": '@IF(A2>5,"big","small")',
             "B2": "@SUM(A1..A2)/@COUNT(A1..B1)",
             "C3": '@CELLPOINTER("address")'}
    for cell, text in texts.items():
        sheet[cell] = text
    values = {c: sheet[c] for c in texts}
    engine = kalven.Engine(functions="complete", cells=values)
    for cell, text in texts.items():
        if text[0] in "+@":
            assert engine.compile(text, at=cell).evaluate() == values[cell]
    assert values["B1"] == "BIG" and values["C3"] == "$C$3"


def test_explicit_formulas_and_strings_and_the_diagnosis():
    sheet = kalven.Sheet()
    assert sheet.set_formula("A1", "1+2") is None
    assert sheet["A1"] == 3.0
    sheet.set_string("A2", "+A1")
    assert sheet["A2"] == "+A1" and sheet.formula("A2") == "'+A1"
    error = sheet.enter("A3", "+1+")
    assert isinstance(error, kalven.CompileError)
    assert (error.offset, error.reason, error.formula) == (
        3, "formula ends too early", "+1+")
    assert sheet["A3"] is ERR and sheet.diagnosis("A3") == error
    sheet["A3"] = "+A1*2"  # the sheet stays usable
    assert sheet["A3"] == 6.0 and sheet.diagnosis("A3") is None


def test_cycles_are_err_and_listed_until_broken():
    sheet = kalven.Sheet()
    sheet["A1"] = "+B1+1"
    sheet["B1"] = "+A1+1"
    sheet["C1"] = "@ISERR(A1)+1"  # reads a cycle: ERR whatever it computes
    sheet["D1"] = "+D1"
    assert sheet["A1"] is ERR and sheet["C1"] is ERR and sheet["D1"] is ERR
    assert sheet.cycles == ["A1", "B1", "D1"]
    sheet["B1"] = 4
    assert sheet["A1"] == 5.0 and sheet["C1"] == 1.0
    assert sheet.cycles == ["D1"]


def test_a_batch_recalculates_once_it_ends():
    sheet = kalven.Sheet()
    with sheet.batch() as batch:
        assert batch is sheet
        sheet["A1"] = "+A2"
        sheet["A2"] = "+A1"
        with sheet.batch():  # batches nest
            sheet["A2"] = 2
        assert sheet["A1"] == 2.0  # a read inside recalculates first
    assert sheet.cycles == []
    with pytest.raises(LookupError):
        with sheet.batch():
            sheet["A2"] = 3
            raise LookupError
    assert sheet["A1"] == 3.0
    with pytest.raises(kalven.EngineError, match="no batch is open"):
        sheet.commit()
    # A chain far deeper than any stack.
    with sheet.batch():
        sheet["B1"] = 1
        for row in range(2, 8193):
            sheet[(1, row)] = f"+B{row - 1}+1"
    assert sheet["B8192"] == 8192.0
    sheet["B1"] = 2
    assert sheet["B8192"] == 8193.0


def test_range_names_define_use_redefine_delete():
    sheet = kalven.Sheet()
    sheet["B7"] = 0.25
    sheet["C7"] = 0.5
    for row in range(1, 13):
        sheet[f"A{row}"] = row
    sheet.define_name("RATE", "B7")
    sheet.define_name("sales", "A1..A12")
    sheet.define_name("TAX2023", "$C$7")
    sheet["D1"] = "+RATE*2"
    sheet["D2"] = "@SUM(SALES)*tax2023"
    assert sheet["D1"] == 0.5 and sheet["D2"] == 39.0
    sheet.define_name("RATE", "C7")
    assert sheet["D1"] == 1.0
    sheet.delete_name("RATE")
    assert sheet["D1"] is ERR
    sheet.define_name("RATE", "B7")
    assert sheet["D1"] == 0.5
    for name, reference in [("Q1SALES", "B7"), ("AB12", "B7"), ("A1", "B7"),
                            ("SIXTEEN_LETTERS_", "B7"), ("NO SPACE", "B7"),
                            ("RATE", "nowhere"), ("", "B7")]:
        with pytest.raises(ValueError):
            sheet.define_name(name, reference)
    with pytest.raises(KeyError):
        sheet.delete_name("NOTHING")
    with pytest.raises(TypeError):
        sheet.define_name("RATE", 7)


def test_settings_and_function_modes():
    sheet = kalven.Sheet(decimal=",", list_separator=";")
    sheet["A1"] = "1,5"
    sheet["A2"] = "@SUM(A1;2)"
    assert sheet["A1"] == 1.5 and sheet["A2"] == 3.5
    assert sheet.to_csv() == '"1,5"\n"3,5"\n'
    assert sheet.settings["decimal"] == ","
    assert kalven.Sheet(**sheet.settings).settings == sheet.settings
    complete = kalven.Sheet()
    complete["A1"] = '@LEFT("abc",2)'
    assert complete["A1"] == "AB"
    assert complete.settings["functions"] == "complete"
    faithful = kalven.Sheet(functions="faithful")
    faithful["A1"] = '@LEFT("abc",2)'
    assert faithful["A1"] is NA
    with pytest.raises(ValueError):
        kalven.Sheet(decimal="+")
    with pytest.raises(FileNotFoundError):
        kalven.Sheet(profile="/nonexistent/profile.ini")


def test_csv_round_trips(tmp_path, caplog):
    path = tmp_path / "in.csv"
    path.write_text('1,+A1*2,\'+A1\n"a,b",=SUM(A1:B1),é\n,@SUM(A1..B1)\n',
                    encoding="utf-8")
    with caplog.at_level(logging.WARNING, logger="kalven"):
        sheet = kalven.Sheet.from_csv(path)
    assert "formulas begin with + or @" in caplog.text
    assert sheet["B1"] == 2.0 and sheet["C1"] == "+A1"
    assert sheet["A2"] == "a,b" and sheet["B2"] == "=SUM(A1:B1)"
    assert sheet["C2"] == "é" and sheet["A3"] is None and sheet["B3"] == 3.0
    assert sheet.to_csv() == '1,2,+A1\n"a,b",=SUM(A1:B1),é\n,3,\n'
    out = tmp_path / "out.csv"
    assert sheet.to_csv(out, formulas=True) is None
    again = kalven.Sheet.from_csv(out)
    assert again.to_csv(formulas=True) == sheet.to_csv(formulas=True)
    assert again.to_csv() == sheet.to_csv()
    report = kalven.Sheet().read_csv(path)
    assert report == kalven.CsvReport(3, 1, 0, "formulas begin with + or @")


def test_bad_csv_enters_nothing(tmp_path):
    sheet = kalven.Sheet()
    for text, match in [('a,"b\n', "no CSV"), ('a"b,c\n', "no CSV"),
                        ("x\n" * 8193, "8192 records"),
                        ("1,€\n", "line 1, column 3: U\\+20AC")]:
        path = tmp_path / "bad.csv"
        path.write_text(text, encoding="utf-8")
        with pytest.raises(ValueError, match=match):
            sheet.read_csv(path)
        assert sheet.extent == (0, 0)


def test_a_frame_of_the_values():
    pandas = pytest.importorskip("pandas")
    sheet = kalven.Sheet()
    sheet["A1"] = 1
    sheet["A3"] = "+A1/4"
    sheet["B2"] = "pen"
    sheet["C1"] = "@NA"
    frame = sheet.to_frame()
    assert list(frame.columns) == ["A", "B", "C"]
    assert list(frame.index) == [1, 2, 3]
    assert frame["A"].dtype == "float64"
    assert frame["A"].tolist()[0] == 1.0 and math.isnan(frame["A"][2])
    assert frame["B"].tolist() == [None, "pen", None]
    assert frame.loc[1, "C"] is NA
    assert kalven.Sheet().to_frame().equals(pandas.DataFrame(
        index=pandas.RangeIndex(1, 1)))


@pytest.mark.parametrize("cell,value,error", [
    ("A0", 1, ValueError), ("IW1", 1, ValueError), ((0, 8193), 1, ValueError),
    (5, 1, TypeError), ("A1", float("nan"), ValueError),
    ("A1", float("inf"), ValueError), ("A1", 2**53 + 1, OverflowError),
    ("A1", [1], TypeError), ("A1", "x\0y", ValueError),
    ("A1", "€", ValueError),
])
def test_bad_cells_and_values_are_refused(cell, value, error):
    sheet = kalven.Sheet()
    with pytest.raises(error):
        sheet[cell] = value
    assert sheet.extent == (0, 0)
