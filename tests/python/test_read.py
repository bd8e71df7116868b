"""tarvelon.read from arrays, PIL images, paths and bytes, against the command line."""

import threading

import numpy as np
import pytest
from PIL import Image

import tarvelon
from conftest import cli_json, cli_read, sample_photos

PHOTOS = sample_photos()


def summary(result):
    """What the command line's JSON says of each symbol, from a Result."""
    return [
        {
            "text": s.text,
            "raw": s.raw,
            "corners": [[round(x, 2), round(y, 2)] for x, y in s.corners],
            "angle": round(s.angle, 2),
            "lines_agreed": s.lines_agreed,
            "check": s.check.name.lower(),
        }
        for s in result
    ]


@pytest.mark.skipif(not PHOTOS, reason="no sample photos")
@pytest.mark.parametrize("photo", PHOTOS, ids=lambda p: p.name)
@pytest.mark.parametrize("how", ["path", "pil", "numpy", "bytes"])
def test_sample_photo_reads_as_the_command_line_does(tarvelon_binary, photo, how):
    expected = cli_json(tarvelon_binary, photo, "--all")
    if how == "path":
        image = photo
    elif how == "bytes":
        image = photo.read_bytes()
    else:
        pil = Image.open(photo)
        image = pil if how == "pil" else np.asarray(pil)
    result = tarvelon.read(image, all=True)
    assert summary(result) == [
        {k: v for k, v in s.items() if k != "page"} for s in expected["symbols"]
    ]
    assert (result.error is None) == ("error" not in expected)


def test_first_symbol_only_without_all(tarvelon_binary):
    if not PHOTOS:
        pytest.skip("no sample photos")
    for photo in PHOTOS:
        _, lines, _ = cli_read(tarvelon_binary, photo)
        assert tarvelon.read(photo).texts == lines, photo.name


@pytest.fixture(scope="module")
def drawing():
    """A symbol drawn at scale 2 as grey pixels, with what it reads as."""
    pixels = tarvelon.draw("VIEW-39", scale=2)
    return pixels, summary(tarvelon.read(pixels))


VIEWS = {
    "rgb": lambda g: np.stack([g, g, g], axis=2),
    "rgba": lambda g: np.dstack([g, g, g, np.full_like(g, 255)]),
    "h x w x 1": lambda g: g[:, :, None],
    "padded rows": lambda g: np.pad(g, ((0, 0), (0, 13)), constant_values=255)[:, : g.shape[1]],
    "every other pixel": lambda g: np.repeat(g, 2, axis=1)[:, ::2],
    "fortran order": lambda g: np.asfortranarray(np.stack([g, g, g], axis=2)),
    "rgb of rgba": lambda g: np.dstack([g, g, g, np.zeros_like(g)])[:, :, :3],
    "bgr reversed channels": lambda g: np.stack([g, g, g], axis=2)[:, :, ::-1],
}


@pytest.mark.parametrize("name", VIEWS)
def test_views_of_the_same_pixels_read_alike(drawing, name):
    pixels, expected = drawing
    view = VIEWS[name](pixels)
    assert summary(tarvelon.read(view)) == expected


def test_views_upside_down_and_turned(drawing):
    pixels, expected = drawing
    turned = tarvelon.read(np.rot90(pixels))  # a view with negative strides
    assert [s["text"] for s in summary(turned)] == [expected[0]["text"]]
    assert round(turned[0].angle) in (90, 270)
    flipped = tarvelon.read(pixels[::-1, ::-1])
    assert flipped.texts == [expected[0]["text"]]
    assert round(flipped[0].angle) == 180


def test_alpha_is_drawn_over_white(drawing):
    pixels, expected = drawing
    # Every white pixel fully transparent (and black underneath): still white once drawn over white.
    rgba = np.dstack([pixels, pixels, pixels, 255 - pixels])
    rgba[pixels == 255, :3] = 0
    assert summary(tarvelon.read(rgba)) == expected


@pytest.mark.parametrize(
    "image, error",
    [
        (np.zeros(10, np.uint8), ValueError),
        (np.zeros((4, 4, 2), np.uint8), ValueError),
        (np.zeros((0, 4), np.uint8), ValueError),
        (np.zeros((4, 4), np.float64), TypeError),
        (np.zeros((4, 4), np.uint16), TypeError),
        (12, TypeError),
    ],
    ids=["1-D", "2 channels", "no rows", "float", "uint16", "int"],
)
def test_arrays_that_cannot_be_pictures(image, error):
    with pytest.raises(error):
        tarvelon.read(image)


def test_files_that_cannot_be_read(tmp_path, drawing):
    png = tarvelon.draw("CUT", format="png")
    (tmp_path / "text.png").write_bytes(b"not a picture at all")
    (tmp_path / "cut.png").write_bytes(png[: len(png) // 2])
    (tmp_path / "empty.png").write_bytes(b"")
    cases = {
        "text.png": tarvelon.ErrorKind.NOT_A_PICTURE,
        "cut.png": tarvelon.ErrorKind.TRUNCATED,
        "empty.png": tarvelon.ErrorKind.EMPTY_FILE,
        "missing.png": tarvelon.ErrorKind.NO_SUCH_FILE,
    }
    for name, kind in cases.items():
        with pytest.raises(tarvelon.ReadError) as raised:
            tarvelon.read(tmp_path / name)
        assert raised.value.kind == kind, name
        assert name in str(raised.value)
    with pytest.raises(tarvelon.ReadError) as raised:
        tarvelon.read(b"\x89PNG\r\n\x1a\n")
    assert raised.value.kind == tarvelon.ErrorKind.TRUNCATED
    with pytest.raises(tarvelon.ReadError) as raised:
        tarvelon.read(tmp_path)
    assert raised.value.kind == tarvelon.ErrorKind.IS_DIRECTORY


def test_nothing_read_is_an_empty_result_with_its_reason():
    result = tarvelon.read(np.full((40, 60), 255, np.uint8))
    assert len(result) == 0 and not result
    assert result.error == tarvelon.ErrorKind.NO_SYMBOL
    assert result.message == "错误: 条码区域空白"
    assert result.error.identifier == "no_symbol"


def test_check_and_full_ascii():
    checked = tarvelon.read(tarvelon.draw("TARVELON", check=True), check=True)
    assert checked.texts == ["TARVELON"]
    assert checked[0].check == tarvelon.CheckState.VALID
    wrong = tarvelon.read(tarvelon.draw("TARVELON"), check=True)
    assert wrong.error == tarvelon.ErrorKind.CHECK_CHARACTER_WRONG
    assert wrong.texts == [] and wrong[0].check == tarvelon.CheckState.INVALID
    ascii_text = tarvelon.read(tarvelon.draw("Hi!", full_ascii=True), full_ascii=True)
    assert ascii_text.texts == ["Hi!"] and ascii_text[0].raw == "H+I/A"


def test_options_are_checked():
    pixels = tarvelon.draw("A")
    with pytest.raises(TypeError):
        tarvelon.read(pixels, all=1)
    with pytest.raises(TypeError):
        tarvelon.read(pixels, True)  # options are keyword-only
    with pytest.raises(ValueError):
        tarvelon.read(pixels, pages=[0])
    with pytest.raises(ValueError):
        tarvelon.read(tarvelon.draw("A", format="png"), dpi=5)


def test_threads_read_alike(drawing):
    """Reads from 8 threads at once (the GIL released) give what one thread gives."""
    pixels, expected = drawing
    views = [np.ascontiguousarray(VIEWS[name](pixels)) for name in ("rgb", "rgba", "padded rows")]
    results, errors = [], []

    def work():
        try:
            for view in views * 5:
                results.append(summary(tarvelon.read(view)))
        except Exception as error:  # pragma: no cover - reported below
            errors.append(error)

    threads = [threading.Thread(target=work) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert results == [expected] * (8 * 15)


def test_help_explains_the_options():
    doc = tarvelon.read.__doc__
    for word in ("all", "check", "full_ascii", "ReadError", "strides"):
        assert word in doc
    assert "format" in tarvelon.draw.__doc__
    assert tarvelon.Symbol.text.__doc__
