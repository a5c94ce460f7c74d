"""Unicode texts to and from the engine's code page."""

import subprocess

import pytest

import kalven
from kalven import _kalven

# The bytes glibc leaves undefined in code page 1004.
UNDEFINED_1004 = {0x80, 0x81, 0x83, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}


def iconv_decode(data, page):
    return subprocess.run(["iconv", "-f", f"IBM{page}", "-t", "UTF-8"],
                          input=data, capture_output=True,
                          check=True).stdout.decode("utf-8")


@pytest.mark.parametrize("page", [1004, 850, 437])
def test_the_conversion_is_iconvs_ascii_included(page):
    undefined = UNDEFINED_1004 if page == 1004 else set()
    defined = bytes(b for b in range(1, 256) if b not in undefined)
    text = iconv_decode(defined, page)
    ascii_part, rest = defined[:127], defined[127:]
    assert _kalven._decode(ascii_part, page) == text[:127]  # as it is
    assert _kalven._decode(rest, page) == text[127:]
    assert _kalven._encode(text, page) == defined
    assert _kalven._encode(text[:127], page) == ascii_part


def test_undefined_bytes_come_back_as_escapes_and_go_back_as_bytes():
    data = bytes(sorted(UNDEFINED_1004)) + b"A\xe9"
    text = _kalven._decode(data, 1004)
    assert text == "".join(chr(0xDC00 + b) for b in sorted(UNDEFINED_1004)) \
        + "A\u00e9"
    assert _kalven._encode(text, 1004) == data
    e = kalven.Engine()
    assert e.calc(b'+"\x80"') == "\udc80"
    assert e.bytecode('+"\udc80"') == e.bytecode(b'+"\x80"')


def test_strings_round_trip_upper_cased(engine):
    assert engine.calc('+"straße œuvre ÿ é"') == "STRAßE ŒUVRE Ÿ É"
    assert engine.calc('+"½ ± ©"') == "½ ± ©"
    assert engine.calc('@IF(1,"déjà","")') == "DÉJÀ"


def test_a_character_the_page_cannot_hold_is_named():
    with pytest.raises(kalven.CompileError) as caught:
        kalven.Engine().calc('+"ab"&"\u4e2d"')
    assert caught.value.offset == 7
    assert caught.value.reason == \
        "U+4E2D CJK UNIFIED IDEOGRAPH-4E2D cannot be written in code page 1004"
    with pytest.raises(kalven.CompileError, match=r"^U\+D800 cannot"):
        kalven.Engine().calc('+"\ud800"')


def test_the_instances_code_page_converts():
    e = kalven.Engine(code_page=850)
    assert e.bytecode('+"é"') == e.bytecode(b'+"\x82"')
    assert e.calc('+"é"') == "É"
    assert e.calc('+"ı"') == "ı"  # in 850, not in 1004
    with pytest.raises(kalven.CompileError,
                       match="cannot be written in code page 850"):
        e.calc('+"€"')
