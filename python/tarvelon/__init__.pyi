import enum
import os
from typing import Iterable, Iterator, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

class ErrorKind(enum.Enum):
    NONE: int
    NO_SYMBOL: int
    UNRECOGNISED: int
    ELEMENT_COUNT: int
    UNKNOWN_CHARACTER: int
    START_WITHOUT_STOP: int
    CHECK_CHARACTER_WRONG: int
    NO_SUCH_FILE: int
    IS_DIRECTORY: int
    UNREADABLE: int
    EMPTY_FILE: int
    NOT_A_PICTURE: int
    TRUNCATED: int
    TOO_LARGE: int
    NO_SUCH_PAGE: int
    UNREADABLE_DOCUMENT: int
    PAGE_TOO_COMPLEX: int
    WRITE_FAILED: int
    OUT_OF_MEMORY: int
    INVALID_PICTURE: int
    INVALID_OPTION: int
    INVALID_CHARACTER: int
    NO_DATA: int
    ENCRYPTED: int
    VARIANT_WRONG_CHECK: int
    VARIANT_WRONG_LENGTH: int
    VARIANT_BAD_CHARACTER: int
    VARIANT_OUT_OF_RANGE: int
    NOT_VARIANT: int
    WRONG_PASSWORD: int
    @property
    def identifier(self) -> str: ...
    @property
    def code(self) -> str: ...
    @property
    def text(self) -> str: ...

class CheckState(enum.Enum):
    NONE: int
    VALID: int
    INVALID: int

VARIANTS: Tuple[str, ...]

class Meaning:
    @property
    def variant(self) -> str: ...
    @property
    def text(self) -> str: ...
    @property
    def fields(self) -> dict[str, str]: ...

class Symbol:
    @property
    def text(self) -> str: ...
    @property
    def raw(self) -> str: ...
    @property
    def corners(self) -> Tuple[Tuple[float, float], Tuple[float, float], Tuple[float, float], Tuple[float, float]]: ...
    @property
    def angle(self) -> float: ...
    @property
    def lines_agreed(self) -> int: ...
    @property
    def check(self) -> CheckState: ...
    @property
    def full_ascii(self) -> bool: ...
    @property
    def page(self) -> int: ...
    @property
    def variant(self) -> Optional[str]: ...
    @property
    def meaning(self) -> Optional[Meaning]: ...
    @property
    def variant_error(self) -> Optional[ErrorKind]: ...
    @property
    def variant_reason(self) -> str: ...

class ReadError(Exception):
    kind: ErrorKind
    message: str
    source: object
    def __init__(self, kind: ErrorKind, message: str, source: object = ...) -> None: ...

class DrawError(ValueError):
    kind: ErrorKind
    message: str
    def __init__(self, kind: ErrorKind, message: str) -> None: ...

class Result(Sequence[Symbol]):
    error: Optional[ErrorKind]
    message: str
    source: object
    @overload
    def __getitem__(self, index: int) -> Symbol: ...
    @overload
    def __getitem__(self, index: slice) -> list[Symbol]: ...
    def __len__(self) -> int: ...
    @property
    def valid(self) -> list[Symbol]: ...
    @property
    def texts(self) -> list[str]: ...

Image = Union[npt.NDArray[np.uint8], "PIL.Image.Image", str, os.PathLike, bytes, bytearray, memoryview]

def version() -> str: ...
def read(
    image: Image,
    *,
    all: bool = ...,
    check: bool = ...,
    full_ascii: bool = ...,
    pages: Optional[Iterable[int]] = ...,
    dpi: int = ...,
    variant: Optional[str] = ...,
    password: Optional[str] = ...,
) -> Result: ...
def read_files(
    paths: Iterable[Union[str, os.PathLike]],
    *,
    threads: Optional[int] = ...,
    all: bool = ...,
    check: bool = ...,
    full_ascii: bool = ...,
    pages: Optional[Iterable[int]] = ...,
    dpi: int = ...,
    chunk: int = ...,
    variant: Optional[str] = ...,
    password: Optional[str] = ...,
) -> Iterator[Result]: ...
@overload
def draw(data: str, *, format: None = ..., geometry: str = ..., human_readable: bool = ...,
         check: bool = ..., print_optimize: bool = ..., full_ascii: bool = ..., scale: int = ...,
         module_mm: float = ..., ratio: float = ..., bar_reduction_mm: float = ...,
         height_mm: float = ..., quiet_zone: int = ..., dpi: int = ...,
         variant: Optional[str] = ..., vin_prefix: bool = ...) -> npt.NDArray[np.uint8]: ...
@overload
def draw(data: str, *, format: str, geometry: str = ..., human_readable: bool = ...,
         check: bool = ..., print_optimize: bool = ..., full_ascii: bool = ..., scale: int = ...,
         module_mm: float = ..., ratio: float = ..., bar_reduction_mm: float = ...,
         height_mm: float = ..., quiet_zone: int = ..., dpi: int = ...,
         variant: Optional[str] = ..., vin_prefix: bool = ...) -> bytes: ...
