"""Which settings an Engine starts from, and where the engine's messages go:
the logger kalven, never standard error."""

import logging
import os
import subprocess
import sys
import textwrap

import pytest

import kalven

BUILT_IN = {"decimal": ".", "list_separator": ",", "thousands": ",",
            "code_page": 1004, "sort_order": "NumbersLast",
            "functions": "faithful", "seed": None}
COMMA_PROFILE = "[INTL]\nsDecimal=,\nsList=;\n[KALVEN]\nSortOrder=ASCII\n"


def run_python(code, profile):
    """Runs the code in a new interpreter whose library reads `profile` at
    load (KALVEN_PROFILE); returns its standard output and error."""
    environment = dict(os.environ, KALVEN_PROFILE=str(profile))
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(code)],
                          env=environment, capture_output=True, text=True,
                          timeout=60, check=True)
    return done.stdout, done.stderr


def test_engine_takes_the_built_in_settings_user_the_profile(tmp_path):
    profile = tmp_path / "profile.ini"
    profile.write_text(COMMA_PROFILE)
    out, err = run_python("""
        import kalven
        print(kalven.Engine().calc("@SUM(1.5,2)"))
        print(kalven.Engine().settings)
        user = kalven.Engine(profile="user")
        print(user.text("@SUM(1,5;2)"), user.settings["sort_order"])
        print(kalven.Engine(profile="user", decimal=".").text("+10/4"))
    """, profile)
    assert out.splitlines() == [
        "3.5", repr(BUILT_IN), "3,5 ASCII", "2.5"]
    assert err == ""


def test_a_path_named_user_is_a_file(tmp_path, monkeypatch):
    (tmp_path / "user").write_text(COMMA_PROFILE)
    monkeypatch.chdir(tmp_path)
    assert kalven.Engine(profile="./user").settings["decimal"] == ","
    assert kalven.Engine(profile=tmp_path / "user").text("+10/4") == "2,5"
    assert kalven.Engine(profile="user").settings == BUILT_IN  # (no profile)


def test_the_reports_of_the_profile_read_at_load_are_logged(tmp_path):
    profile = tmp_path / "profile.ini"
    profile.write_text("[INTL]\nsDecimal=,\nsList=;\nnot a setting\n")
    out, err = run_python("""
        import logging
        records = []
        class Keep(logging.Handler):
            def emit(self, record):
                records.append(record)
        logging.getLogger("kalven").addHandler(Keep())
        import kalven
        for r in records:
            print(r.levelname, r.kalven_caption, r.getMessage())
        print(kalven.Engine(profile="user").text("+10/4"))
    """, profile)
    assert out.splitlines() == [
        f"WARNING kalven {profile}:4: not a setting (KEY=VALUE), a [SECTION]"
        " or a ; comment; line ignored", "2,5"]
    assert err == ""


def test_without_logging_configured_nothing_reaches_standard_error(
        tmp_path):
    profile = tmp_path / "profile.ini"
    profile.write_text("[INTL]\nnot a setting\n")
    out, err = run_python("""
        import kalven
        e = kalven.Engine(profile="user")
        try:
            e.calc("@SUM(" + ",".join(["1"] * 62) + ")")
        except kalven.EngineError as error:
            print(error.code)
        kalven.Engine(profile=%r)
    """ % str(profile), profile)
    assert (out, err) == ("15\n", "")


def test_a_profile_read_for_an_engine_reports_to_the_logger(tmp_path,
                                                            caplog, capfd):
    profile = tmp_path / "profile.ini"
    profile.write_text("[KALVEN]\nCodePage=1252\n")
    with caplog.at_level(logging.WARNING, logger="kalven"):
        assert kalven.Engine(profile=profile).settings["code_page"] == 1004
    [record] = [r for r in caplog.records if r.name == "kalven"]
    assert record.getMessage().startswith(f"{profile}:2: CodePage")
    assert record.kalven_caption == "kalven"
    assert (record.kalven_alarm, record.kalven_style) == (0, 0x20)
    assert capfd.readouterr().err == ""


@pytest.mark.filterwarnings(
    "ignore::pytest.PytestUnraisableExceptionWarning")
def test_a_failing_log_handler_leaves_the_call_alone():
    class Failing(logging.Handler):
        def emit(self, record):
            raise RuntimeError("no")

        def handleError(self, record):
            raise

    logger = logging.getLogger("kalven")
    handler = Failing()
    logger.addHandler(handler)
    try:
        with pytest.raises(kalven.EngineError):
            kalven.Engine().calc("@SUM(" + ",".join(["1"] * 62) + ")")
        assert kalven.Engine().calc("+1") == 1.0
    finally:
        logger.removeHandler(handler)
