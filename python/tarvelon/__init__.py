"""Reading and drawing Code 39 barcodes.

    >>> import tarvelon
    >>> for symbol in tarvelon.read("label.png"):
    ...     print(symbol.text)

``read`` takes a NumPy array, a PIL image, a path or the bytes of a picture file;
``read_files`` reads many files on C++ threads; ``draw`` gives a NumPy array or the bytes
of a PNG, SVG, PDF or EPS file. The GIL is released while C++ reads and draws.

The application standards of Code 39 (``variant=``: "code32", "pzn", "pzn7", "hibc-lic",
"hibc-pas", "logmars", "vin"; "hibc" for either HIBC and "auto" for any, when reading)
give the number a symbol stands for:

    >>> tarvelon.read("box.jpg", variant="code32")[0].meaning.text
    'A931028462'
"""

from __future__ import annotations

import os
from typing import Iterable, Iterator, Optional, Sequence

from ._tarvelon import CheckState, ErrorKind, Meaning, Symbol
from . import _tarvelon

__all__ = [
    "CheckState",
    "DrawError",
    "ErrorKind",
    "Meaning",
    "ReadError",
    "Result",
    "Symbol",
    "VARIANTS",
    "draw",
    "read",
    "read_files",
    "version",
]

# The kinds that mean the file itself could not be read: read raises ReadError for them.
_FILE_ERRORS = frozenset(
    {
        ErrorKind.NO_SUCH_FILE,
        ErrorKind.IS_DIRECTORY,
        ErrorKind.UNREADABLE,
        ErrorKind.EMPTY_FILE,
        ErrorKind.NOT_A_PICTURE,
        ErrorKind.TRUNCATED,
        ErrorKind.TOO_LARGE,
        ErrorKind.NO_SUCH_PAGE,
        ErrorKind.UNREADABLE_DOCUMENT,
        ErrorKind.PAGE_TOO_COMPLEX,
        ErrorKind.OUT_OF_MEMORY,
        ErrorKind.ENCRYPTED,
        ErrorKind.WRONG_PASSWORD,
    }
)


# The names variant= takes: when reading all of them, when drawing the symbols' own.
VARIANTS = tuple(_tarvelon.variant_names())


def _variant_name(variant: Optional[str]) -> str:
    """The C++ name of variant ('' for None), or ValueError naming the ones there are."""
    if variant is None:
        return ""
    if not isinstance(variant, str):
        raise TypeError(f"variant must be a str or None, not {type(variant).__name__}")
    if variant not in VARIANTS:
        raise ValueError(f"variant: wanted None or one of {', '.join(VARIANTS)}, got {variant!r}")
    return variant


def _password_text(password: Optional[str]) -> str:
    """The password as the C++ side takes it ('' for None); the error names its type only."""
    if password is None:
        return ""
    if not isinstance(password, str):
        raise TypeError(f"password must be a str or None, not {type(password).__name__}")
    return password


def version() -> str:
    """The version of the C++ library inside the module, such as '0.1.0'."""
    return _tarvelon.version()


class ReadError(Exception):
    """A picture that could not be read at all: missing, not a picture, truncated, too large,
    an encrypted PDF without its password (``ErrorKind.ENCRYPTED``) or with a wrong one
    (``ErrorKind.WRONG_PASSWORD``).

    ``kind`` is the ErrorKind, ``message`` the tool's text for it, ``source`` what was read.
    """

    def __init__(self, kind: ErrorKind, message: str, source: object = None):
        self.kind = kind
        self.message = message
        self.source = source
        where = f"{os.fsdecode(source)!r}: " if isinstance(source, (str, os.PathLike)) else ""
        super().__init__(f"cannot read {where}{message}")


class DrawError(ValueError):
    """Data that cannot be drawn (a character Code 39 lacks, no data, a picture too large),
    or an option out of its range. ``kind`` is the ErrorKind."""

    def __init__(self, kind: ErrorKind, message: str):
        self.kind = kind
        self.message = message
        super().__init__(message)


class Result(Sequence[Symbol]):
    """The symbols read from one picture, top to bottom: a sequence, empty when none was read.

    ``error`` is None when at least one symbol counts, otherwise the ErrorKind saying why
    not (``ErrorKind.NO_SYMBOL``, ``ErrorKind.CHECK_CHARACTER_WRONG``, ...); ``message`` is
    its text. A symbol whose check character is wrong is in the sequence with
    ``check == CheckState.INVALID``; ``valid`` holds the others. Read with a named variant,
    only the symbols that validate as it count (the others carry ``variant_error``), and
    ``error`` is the first one's variant error when none does.
    """

    __slots__ = ("_symbols", "error", "message", "source", "_named")

    def __init__(self, raw: "_tarvelon.ReadResult", source: object = None, variant: str = ""):
        self._symbols = list(raw.symbols)
        self.error: Optional[ErrorKind] = None if raw.error == ErrorKind.NONE else raw.error
        self.message: str = raw.message
        self.source = source
        self._named = variant not in ("", "auto")

    def __getitem__(self, index):
        return self._symbols[index]

    def __len__(self) -> int:
        return len(self._symbols)

    @property
    def valid(self) -> list:
        """The symbols that count: every one whose check character is not wrong and, read
        with a named variant, that validates as it."""
        return [
            s for s in self._symbols
            if s.check != CheckState.INVALID and not (self._named and s.meaning is None)
        ]

    @property
    def texts(self) -> list:
        """The text of each symbol that counts, as ``tarvelon read`` prints them: with a
        named variant, its meaning ('A931028462')."""
        if self._named:
            return [s.meaning.text for s in self.valid]
        return [s.text for s in self.valid]

    def __repr__(self) -> str:
        error = "None" if self.error is None else f"ErrorKind.{self.error.name}"
        return f"Result({self._symbols!r}, error={error})"


def _check_bools(**flags: object) -> None:
    for name, value in flags.items():
        if not isinstance(value, bool):
            raise TypeError(f"{name} must be True or False, not {type(value).__name__}")


def _pages_list(pages: Optional[Iterable[int]]) -> list:
    if pages is None:
        return []
    result = []
    for page in pages:
        if not isinstance(page, int) or isinstance(page, bool) or page < 1:
            raise ValueError(f"pages: wanted page numbers from 1 up, got {page!r}")
        result.append(page)
    return result


def _array_of(image: object):
    """The NumPy array of uint8 samples that image is, or None when image is no array or
    PIL image."""
    try:
        import numpy as np
    except ImportError:  # pragma: no cover - numpy is a dependency
        np = None
    if np is not None and isinstance(image, np.ndarray):
        array = image
    elif type(image).__module__.startswith("PIL.") and hasattr(image, "mode"):
        mode = image.mode
        if mode not in ("L", "RGB", "RGBA"):
            image = image.convert("RGBA" if "A" in mode or "transparency" in image.info else "RGB")
        array = np.asarray(image)
    else:
        return None
    if array.dtype != np.uint8:
        raise TypeError(f"image: wanted an array of uint8 samples, got dtype {array.dtype}")
    if array.ndim == 3 and array.shape[2] == 1:
        array = array[:, :, 0]
    if not (array.ndim == 2 or (array.ndim == 3 and array.shape[2] in (3, 4))):
        raise ValueError(
            "image: wanted an array of H x W (grey), H x W x 3 (RGB) or H x W x 4 (RGBA) "
            f"samples, got shape {array.shape}"
        )
    if array.shape[0] < 1 or array.shape[1] < 1:
        raise ValueError(f"image: wanted at least one pixel, got shape {array.shape}")
    if array.shape[0] >= 2**31 or array.shape[1] >= 2**31:
        raise ValueError(f"image: too large, shape {array.shape}")
    return array


def read(
    image: object,
    *,
    all: bool = False,
    check: bool = False,
    full_ascii: bool = False,
    pages: Optional[Iterable[int]] = None,
    dpi: int = 300,
    variant: Optional[str] = None,
    password: Optional[str] = None,
) -> Result:
    """Reads the Code 39 symbols of a picture.

    image: a NumPy array of uint8 samples (H x W grey, H x W x 3 RGB or H x W x 4 RGBA, with
        any strides: it is read in place), a PIL image, a path (str or os.PathLike) or the
        bytes of a picture or document file (any format `tarvelon read` takes).
    all: every symbol of the picture, top to bottom; otherwise the first one found.
    check: the last character of a symbol is its modulo-43 check character: a right one is
        removed from the text, a wrong one makes the symbol CheckState.INVALID.
    full_ascii: decode Code 39 Full ASCII ("+A" is "a", "/A" is "!"); a symbol that is no
        Full ASCII sequence keeps its characters.
    pages: of a file of pages, only these (1-based); None: every page.
    dpi: PDF pages are rendered at this resolution, 72 to 1200.
    variant: what the raw characters mean as an application standard: None (the default)
        does not ask; "auto" gives each symbol the variant it validates as, if any
        (``Symbol.variant``, ``Symbol.meaning``); a name ("code32", "pzn", "pzn7", "hibc",
        "hibc-lic", "hibc-pas", "logmars", "vin") reports for each symbol whether it is that
        one, and why not (``Symbol.variant_error``). Not with check or full_ascii.
    password: opens an encrypted PDF (either of its two passwords); files that need none
        ignore it. It goes to the PDF renderer over a pipe, never on a command line, and is
        in no message.

    Returns a Result, a sequence of Symbol (empty when nothing was read, with ``error``
    saying why). Raises ReadError for a file that cannot be read at all, TypeError for an
    image of another kind or dtype, ValueError for a shape or an option that cannot be.
    """
    _check_bools(all=all, check=check, full_ascii=full_ascii)
    if not isinstance(dpi, int) or isinstance(dpi, bool):
        raise TypeError(f"dpi must be an int, not {type(dpi).__name__}")
    page_list = _pages_list(pages)
    name = _variant_name(variant)
    secret = _password_text(password)
    array = _array_of(image)
    if array is not None:
        raw = _tarvelon.read_array(
            array, all=all, check=check, full_ascii=full_ascii, variant=name
        )
        source = None
    elif isinstance(image, (str, os.PathLike)):
        source = image
        raw = _tarvelon.read_file(
            os.fsencode(image), all=all, check=check, full_ascii=full_ascii, pages=page_list,
            dpi=dpi, variant=name, password=secret,
        )
    elif isinstance(image, (bytes, bytearray, memoryview)):
        source = None
        raw = _tarvelon.read_bytes(
            bytes(image), all=all, check=check, full_ascii=full_ascii, pages=page_list, dpi=dpi,
            variant=name, password=secret,
        )
    else:
        raise TypeError(
            "image: wanted a NumPy array, a PIL image, a path or bytes, "
            f"got {type(image).__name__}"
        )
    if raw.error == ErrorKind.INVALID_OPTION:
        raise ValueError(raw.message)
    if raw.error in _FILE_ERRORS:
        raise ReadError(raw.error, raw.message, source)
    return Result(raw, source, name)


def read_files(
    paths: Iterable[object],
    *,
    threads: Optional[int] = None,
    all: bool = False,
    check: bool = False,
    full_ascii: bool = False,
    pages: Optional[Iterable[int]] = None,
    dpi: int = 300,
    chunk: int = 256,
    variant: Optional[str] = None,
    password: Optional[str] = None,
) -> Iterator[Result]:
    """Reads many picture files on C++ threads, yielding one Result per path in their order.

    paths: str or os.PathLike names. threads: files read at once (None: every usable core).
    chunk: files handed to C++ at a time. password: opens every encrypted PDF among them.
    The other options are read's. A file that cannot be read gives a Result with that
    ErrorKind in ``error`` (``ErrorKind.NO_SUCH_FILE``; an encrypted PDF without its
    password ``ErrorKind.ENCRYPTED``, with a wrong one ``ErrorKind.WRONG_PASSWORD``, ...)
    instead of stopping the whole; bad options raise ValueError before anything is read.
    """
    _check_bools(all=all, check=check, full_ascii=full_ascii)
    if threads is None:
        threads = 0
    elif not isinstance(threads, int) or isinstance(threads, bool) or threads < 1:
        raise ValueError(f"threads: wanted a number from 1 up or None, got {threads!r}")
    if not isinstance(chunk, int) or chunk < 1:
        raise ValueError(f"chunk: wanted a number from 1 up, got {chunk!r}")
    page_list = _pages_list(pages)
    name = _variant_name(variant)
    secret = _password_text(password)
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("paths: wanted an iterable of paths, got a single path")
    batch: list = []

    def flush():
        names = [os.fsencode(p) for p in batch]
        results = _tarvelon.read_files(
            names, all=all, check=check, full_ascii=full_ascii, pages=page_list, dpi=dpi,
            threads=threads, variant=name, password=secret,
        )
        for path, raw in zip(batch, results):
            if raw.error == ErrorKind.INVALID_OPTION:
                raise ValueError(raw.message)
            yield Result(raw, path, name)

    for path in paths:
        if not isinstance(path, (str, os.PathLike)):
            raise TypeError(f"paths: wanted str or os.PathLike, got {type(path).__name__}")
        batch.append(path)
        if len(batch) >= chunk:
            yield from flush()
            batch = []
    if batch:
        yield from flush()


_FORMATS = {
    None: _tarvelon.DrawFormat.PIXELS,
    "png": _tarvelon.DrawFormat.PNG,
    "svg": _tarvelon.DrawFormat.SVG,
    "pdf": _tarvelon.DrawFormat.PDF,
    "eps": _tarvelon.DrawFormat.EPS,
}


def draw(
    data: str,
    *,
    format: Optional[str] = None,
    geometry: str = "canvas",
    human_readable: bool = True,
    check: bool = False,
    print_optimize: bool = True,
    full_ascii: bool = False,
    scale: int = 1,
    module_mm: float = 0.254,
    ratio: float = 3.0,
    bar_reduction_mm: float = 0.0,
    height_mm: float = 0.0,
    quiet_zone: int = 10,
    dpi: int = 300,
    variant: Optional[str] = None,
    vin_prefix: bool = False,
):
    """Draws data as a Code 39 symbol.

    format: None for the pixels as an H x W uint8 NumPy array (0 black, 255 white), or
        "png", "svg", "pdf", "eps" for that file's bytes. SVG, PDF and EPS are drawn in print
        geometry.
    geometry: "canvas" draws as the window's canvas does, in whole pixels from column 20,
        each scale x scale (scale 1 to 20); "print" lays the symbol out in millimetres:
        module_mm (the narrow element, 0.1 to 10), ratio (wide to narrow, 2 to 3),
        bar_reduction_mm, height_mm (0: 15 % of the length, at least 6.35), quiet_zone (10 to
        100 modules) and dpi (72 to 4800, for the pixels and PNG).
    human_readable: print the data under the bars. check: add the modulo-43 check
        character. print_optimize: canvas geometry, every space one column wider.
    full_ascii: data is any ASCII text, drawn as Full ASCII.
    variant: draw data as an application standard, as ``tarvelon draw --variant`` does:
        "code32" (8 digits), "pzn" (7), "pzn7" (6), "hibc-lic", "hibc-pas", "logmars" or
        "vin"; its check digit computed (or verified when given), the symbol as the standard
        encodes it and its own line under the bars ("A931028462", "PZN - 12345678"). Not with
        check or full_ascii; "logmars" in print geometry only with ratio 3 and bars at least
        6.35 mm high. vin_prefix: "vin" with the "I" vehicles often carry before it.

    Raises DrawError (a ValueError) with its ErrorKind for data that cannot be drawn or an
    option out of range, TypeError for an argument of another type.
    """
    if not isinstance(data, str):
        raise TypeError(f"data must be str, not {type(data).__name__}")
    _check_bools(human_readable=human_readable, check=check, print_optimize=print_optimize,
                 full_ascii=full_ascii, vin_prefix=vin_prefix)
    name = _variant_name(variant)
    if format not in _FORMATS:
        raise ValueError(f"format: wanted None, 'png', 'svg', 'pdf' or 'eps', got {format!r}")
    if geometry not in ("canvas", "print"):
        raise ValueError(f"geometry: wanted 'canvas' or 'print', got {geometry!r}")
    options = _tarvelon.DrawOptions()
    options.geometry = (
        _tarvelon.DrawGeometry.PRINT if geometry == "print" else _tarvelon.DrawGeometry.CANVAS
    )
    options.format = _FORMATS[format]
    options.human_readable = human_readable
    options.check = check
    options.print_optimize = print_optimize
    options.full_ascii = full_ascii
    options.variant = name
    options.vin_prefix = vin_prefix
    for option, value, kind in (
        ("scale", scale, int), ("quiet_zone", quiet_zone, int), ("dpi", dpi, int),
        ("module_mm", module_mm, (int, float)), ("ratio", ratio, (int, float)),
        ("bar_reduction_mm", bar_reduction_mm, (int, float)),
        ("height_mm", height_mm, (int, float)),
    ):
        if not isinstance(value, kind) or isinstance(value, bool):
            raise TypeError(f"{option} must be a number, not {type(value).__name__}")
        if kind is int and not -(2**31) <= value < 2**31:
            raise DrawError(ErrorKind.INVALID_OPTION, f"{option} {value}: out of range")
        setattr(options, option, value)
    try:
        data.encode("utf-8")
    except UnicodeEncodeError:
        raise DrawError(ErrorKind.INVALID_CHARACTER, "data is not valid Unicode") from None
    error, message, pixels, file_bytes = _tarvelon.draw(data, options)
    if error != ErrorKind.NONE:
        raise DrawError(error, message)
    return pixels if format is None else file_bytes
