"""The Code 39 family through the Python module: each variant drawn and read back with its
meaning, what a named variant says of other symbols, the refusals, and the medicine boxes."""

import os
import pathlib

import pytest

import tarvelon
from tarvelon import ErrorKind


EXAMPLES = [
    # variant, data, raw characters, meaning, fields, vin_prefix
    ("code32", "93102846", "VRWRHG", "A931028462", {"number": "931028462"}, False),
    ("pzn", "1234567", "-12345678", "12345678", {"pzn": "12345678"}, False),
    ("pzn7", "123456", "-1234562", "1234562", {"pzn": "1234562"}, False),
    ("hibc-lic", "A123BJC5D6E71", "+A123BJC5D6E71G", "A123BJC5D6E71",
     {"labeler": "A123", "product": "BJC5D6E7", "unit": "1"}, False),
    ("hibc-pas", "ABC", "+/ABCS", "ABC", {"data": "ABC"}, False),
    ("logmars", "ABC123", "ABC123$", "ABC123", {"data": "ABC123"}, False),
    ("vin", "1M8GDM9AXKP042788", "I1M8GDM9AXKP042788", "1M8GDM9AXKP042788",
     {"check": "valid"}, True),
]


@pytest.mark.parametrize("geometry", ["canvas", "print"])
@pytest.mark.parametrize("variant,data,raw,meaning,fields,prefix", EXAMPLES)
def test_drawn_and_read_back(variant, data, raw, meaning, fields, prefix, geometry):
    pixels = tarvelon.draw(data, variant=variant, vin_prefix=prefix, geometry=geometry, dpi=200)
    result = tarvelon.read(pixels, variant=variant)
    assert result.error is None, result.message
    symbol = result[0]
    assert symbol.raw == raw
    assert symbol.variant == variant
    assert symbol.meaning.text == meaning
    assert symbol.meaning.fields == fields
    assert symbol.meaning.variant == variant
    assert str(symbol.meaning) == meaning
    assert symbol.variant_error is None
    assert result.texts == [meaning]
    # auto finds the same, LOGMARS apart; without a variant nothing is interpreted.
    if variant != "logmars":
        assert tarvelon.read(pixels, variant="auto")[0].meaning == symbol.meaning
    plain = tarvelon.read(pixels)
    assert plain[0].variant is None and plain[0].meaning is None
    assert plain.texts == [raw]


def test_a_named_variant_says_why_not():
    pixels = tarvelon.draw("VRWRHH")  # a Code 32 shape with a wrong check digit
    result = tarvelon.read(pixels, variant="code32")
    assert len(result) == 1 and result.valid == [] and result.texts == []
    assert result.error == ErrorKind.VARIANT_WRONG_CHECK
    assert result.error.identifier == "variant_wrong_check"
    assert result[0].variant_error == ErrorKind.VARIANT_WRONG_CHECK
    assert "check digit" in result[0].variant_reason
    # auto: a symbol of no variant is no error, and it counts as plain Code 39.
    auto = tarvelon.read(pixels, variant="auto")
    assert auto.error is None and auto[0].variant is None and auto.texts == ["VRWRHH"]
    # "hibc" takes PAS too.
    pas = tarvelon.read(tarvelon.draw("ABC", variant="hibc-pas"), variant="hibc")
    assert pas[0].variant == "hibc-pas"


@pytest.mark.parametrize(
    "data,options,kind",
    [
        ("931028461", {"variant": "code32"}, ErrorKind.VARIANT_WRONG_CHECK),
        ("12345", {"variant": "pzn"}, ErrorKind.VARIANT_WRONG_LENGTH),
        ("1M8GDM9AXKP04278I", {"variant": "vin"}, ErrorKind.VARIANT_BAD_CHARACTER),
        ("ABC", {"variant": "logmars", "geometry": "print", "ratio": 2.5},
         ErrorKind.INVALID_OPTION),
        ("1234567", {"variant": "pzn", "check": True}, ErrorKind.INVALID_OPTION),
        ("ABC", {"variant": "auto"}, ErrorKind.INVALID_OPTION),
    ],
)
def test_draw_refusals(data, options, kind):
    with pytest.raises(tarvelon.DrawError) as refused:
        tarvelon.draw(data, **options)
    assert refused.value.kind == kind
    assert refused.value.message


def test_bad_variant_arguments():
    pixels = tarvelon.draw("A1")
    with pytest.raises(ValueError, match="code32"):
        tarvelon.read(pixels, variant="code-32")
    with pytest.raises(TypeError):
        tarvelon.read(pixels, variant=32)
    with pytest.raises(ValueError):
        tarvelon.read(pixels, variant="code32", check=True)
    with pytest.raises(ValueError):
        tarvelon.draw("A1", variant="ean13")
    assert "auto" in tarvelon.VARIANTS and "hibc-lic" in tarvelon.VARIANTS


def _code32_boxes():
    folder = os.environ.get("TARVELON_CODE32_SAMPLES")
    table = pathlib.Path(folder) / "expected.tsv" if folder else None
    if not table or not table.exists():
        return []
    rows = [line.split("\t") for line in table.read_text().splitlines()[1:] if line]
    return [(pathlib.Path(folder) / name, number.strip()) for name, _, number in rows]


def test_medicine_boxes_read_files_give_the_pharmacy_numbers():
    boxes = _code32_boxes()
    if not boxes:
        pytest.skip("no Code 32 samples")
    results = list(tarvelon.read_files([path for path, _ in boxes], variant="code32"))
    assert [r.texts for r in results] == [[number] for _, number in boxes]
