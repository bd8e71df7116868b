import os
from typing import Any, Iterable, List, Optional, Union

def paths_of(paths_or_glob: Union[str, os.PathLike, Iterable[Union[str, os.PathLike]]]) -> List[str]: ...
def read_files(
    paths_or_glob: Union[str, os.PathLike, Iterable[Union[str, os.PathLike]]],
    client: Any = ...,
    *,
    partition_size: int = ...,
    threads: Optional[int] = ...,
    all: bool = ...,
    check: bool = ...,
    full_ascii: bool = ...,
    password: Optional[str] = ...,
) -> Any: ...
