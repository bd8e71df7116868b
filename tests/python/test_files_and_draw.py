"""tarvelon.read_files against `tarvelon read`, and tarvelon.draw's round trips."""

import numpy as np
import pytest

import tarvelon
from conftest import cli_read, sample_photos


@pytest.fixture(scope="module")
def picture_files(work_dir):
    """Drawn pictures of several kinds, a photo or two, a missing file and a non-picture."""
    folder = work_dir / "read_files"
    folder.mkdir(exist_ok=True)
    paths = []
    for i, data in enumerate(["A1", "HELLO WORLD", "$5.00", "X-Y-Z", "1234567890"]):
        path = folder / f"drawn-{i}.png"
        path.write_bytes(tarvelon.draw(data, format="png", scale=1 + i % 3))
        paths.append(path)
    paths += sample_photos()[:3]
    text = folder / "notes.png"
    text.write_text("no picture")
    return paths, folder / "missing.png", text


def test_read_files_matches_the_command_line(tarvelon_binary, picture_files):
    paths, missing, text = picture_files
    status, lines, _ = cli_read(tarvelon_binary, *paths)
    assert status == 0
    results = list(tarvelon.read_files(paths, threads=3, chunk=2))
    assert [r.source for r in results] == paths
    assert [f"{p}\t{t}" for r in results for p, t in [(r.source, t) for t in r.texts]] == lines


def test_read_files_goes_on_past_bad_files(picture_files):
    paths, missing, text = picture_files
    results = list(tarvelon.read_files([paths[0], missing, text, paths[1]]))
    assert [r.error for r in results] == [
        None,
        tarvelon.ErrorKind.NO_SUCH_FILE,
        tarvelon.ErrorKind.NOT_A_PICTURE,
        None,
    ]
    assert results[3].texts == ["HELLO WORLD"]
    with pytest.raises(TypeError):
        list(tarvelon.read_files(str(paths[0])))
    with pytest.raises(ValueError):
        list(tarvelon.read_files(paths, threads=0))


@pytest.mark.parametrize(
    "options",
    [{}, {"scale": 3}, {"human_readable": False, "print_optimize": False}, {"check": True},
     {"geometry": "print"}, {"geometry": "print", "dpi": 600, "module_mm": 0.5, "ratio": 2.5}],
    ids=["canvas", "scale 3", "bars only", "check", "print", "print 600 dpi"],
)
def test_draw_round_trips(options):
    pixels = tarvelon.draw("ROUND TRIP", **options)
    assert pixels.dtype == np.uint8 and pixels.ndim == 2
    assert set(np.unique(pixels)) >= {0, 255}
    read = tarvelon.read(pixels, check=options.get("check", False))
    assert read.texts == ["ROUND TRIP"]
    png = tarvelon.draw("ROUND TRIP", format="png", **options)
    assert tarvelon.read(png, check=options.get("check", False)).texts == ["ROUND TRIP"]


def test_draw_files():
    starts = {"svg": b"<?xml", "pdf": b"%PDF-", "eps": b"%!PS-Adobe-3.0 EPSF-3.0"}
    for name, start in starts.items():
        data = tarvelon.draw("FILE", format=name, geometry="print")
        assert isinstance(data, bytes) and data.startswith(start), name
    assert b">FILE</text>" in tarvelon.draw("FILE", format="svg", geometry="print")


def test_draw_refusals():
    with pytest.raises(tarvelon.DrawError) as raised:
        tarvelon.draw("AB€")
    assert raised.value.kind == tarvelon.ErrorKind.INVALID_CHARACTER
    assert str(raised.value) == "€ 字符无效"
    for data, kind in [("", tarvelon.ErrorKind.NO_DATA), ("A" * 300000, tarvelon.ErrorKind.TOO_LARGE)]:
        with pytest.raises(ValueError) as raised:
            tarvelon.draw(data)
        assert raised.value.kind == kind
    for bad in [{"scale": 0}, {"format": "svg"}, {"geometry": "print", "ratio": 9.0},
                {"geometry": "print", "dpi": 10**12}, {"format": "gif"}]:
        with pytest.raises(ValueError):
            tarvelon.draw("A", **bad)
    with pytest.raises(TypeError):
        tarvelon.draw(b"A")
    with pytest.raises(TypeError):
        tarvelon.draw("A", scale="2")
    with pytest.raises(ValueError):
        tarvelon.draw("\ud800")


def test_every_format_and_the_pages_of_a_document(tarvelon_binary, tmp_path):
    from PIL import Image

    first = Image.fromarray(tarvelon.draw("PAGE-1", scale=2))
    second = Image.fromarray(tarvelon.draw("PAGE-2", scale=2))
    tiff = tmp_path / "two.tiff"
    first.save(tiff, save_all=True, append_images=[second])
    result = tarvelon.read(tiff, all=True)
    assert [(s.text, s.page) for s in result] == [("PAGE-1", 1), ("PAGE-2", 2)]
    assert [s.page for s in tarvelon.read(tiff, pages=[2])] == [2]
    with pytest.raises(tarvelon.ReadError) as raised:
        tarvelon.read(tiff, pages=[3])
    assert raised.value.kind == tarvelon.ErrorKind.NO_SUCH_PAGE
    with pytest.raises(tarvelon.ReadError) as raised:
        tarvelon.read(b"%PDF-1.4\n1 0 obj << >> endobj\n")
    assert raised.value.kind == tarvelon.ErrorKind.UNREADABLE_DOCUMENT
    assert "PDF" in raised.value.message
    # Each kind has the command line's code beside its name.
    assert (tarvelon.ErrorKind.ENCRYPTED.identifier, tarvelon.ErrorKind.ENCRYPTED.code) == (
        "encrypted", "encrypted")
    assert tarvelon.ErrorKind.NO_SUCH_PAGE.code == "no-such-page"
    assert tarvelon.ErrorKind.WRONG_PASSWORD.code == "wrong-password"
    # A password is a str; the refusal names its type, not its value.
    for call in (lambda: tarvelon.read(tiff, password=b"pw-bytes"),
                 lambda: list(tarvelon.read_files([tiff], password=1234))):
        with pytest.raises(TypeError) as raised:
            call()
        assert "pw-bytes" not in str(raised.value) and "1234" not in str(raised.value)
    assert tarvelon.read(tiff, all=True, password="unused").texts == ["PAGE-1", "PAGE-2"]
    _, lines, _ = cli_read(tarvelon_binary, "--all", tiff)
    # The command line names each page FILE:PAGE.
    assert lines == [f"{tiff}:{s.page}\t{s.text}" for s in result]

    for suffix in ("bmp", "gif", "webp", "png", "jpg"):
        path = tmp_path / f"picture.{suffix}"
        options = {"lossless": True} if suffix == "webp" else {}
        first.convert("RGB").save(path, **options)
        _, lines, _ = cli_read(tarvelon_binary, path)
        assert tarvelon.read(path).texts == lines == ["PAGE-1"], suffix


def test_an_encrypted_pdf_reads_with_its_password_only(tmp_path):
    import subprocess

    plain = tmp_path / "plain.pdf"
    plain.write_bytes(tarvelon.draw("LOCKED-3", format="pdf", geometry="print", module_mm=0.4))
    locked = tmp_path / "locked.pdf"
    subprocess.run(["qpdf", "--encrypt", "user-pw", "owner-pw", "256", "--", str(plain),
                    str(locked)], check=True)
    for password in ("user-pw", "owner-pw"):
        assert tarvelon.read(locked, password=password).texts == ["LOCKED-3"]
        assert tarvelon.read(locked.read_bytes(), password=password).texts == ["LOCKED-3"]
    for password, kind in ((None, tarvelon.ErrorKind.ENCRYPTED),
                           ("guess-pw", tarvelon.ErrorKind.WRONG_PASSWORD)):
        with pytest.raises(tarvelon.ReadError) as raised:
            tarvelon.read(locked, password=password)
        assert raised.value.kind == kind
        assert "-pw" not in str(raised.value)
    results = list(tarvelon.read_files([locked, plain, locked], password="owner-pw"))
    assert [r.texts for r in results] == [["LOCKED-3"]] * 3
    wrong = list(tarvelon.read_files([locked], password="guess-pw"))[0]
    assert (wrong.error, wrong.texts) == (tarvelon.ErrorKind.WRONG_PASSWORD, [])
    assert "-pw" not in wrong.message
