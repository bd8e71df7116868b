"""Reading many picture files on a Dask cluster.

    >>> from dask.distributed import Client, LocalCluster
    >>> import tarvelon.dask
    >>> with LocalCluster(n_workers=4) as cluster, Client(cluster) as client:
    ...     results = tarvelon.dask.read_files("scans/*.png", client=client).compute()

Each worker reads its partition with ``tarvelon.read_files``, on the C++ threads given.
"""

from __future__ import annotations

import glob as _glob
import os
from typing import Iterable, List, Optional, Union

__all__ = ["paths_of", "read_files"]


def paths_of(paths_or_glob: Union[str, os.PathLike, Iterable]) -> List[str]:
    """The paths named: a list (or any iterable) of paths as given; a string with a glob
    pattern (``*``, ``?``, ``[``) as its sorted matches; a ``.txt`` file as its lines (one
    path a line, blank lines skipped); any other single path as itself."""
    if isinstance(paths_or_glob, (str, os.PathLike)):
        name = os.fspath(paths_or_glob)
        if isinstance(name, bytes):
            name = os.fsdecode(name)
        if any(c in name for c in "*?["):
            return sorted(_glob.glob(name, recursive=True))
        if name.endswith(".txt") and os.path.isfile(name):
            with open(name, encoding="utf-8") as f:
                return [line.rstrip("\n") for line in f if line.strip()]
        return [name]
    return [os.fspath(p) for p in paths_or_glob]


def _read_partition(paths, options):
    import tarvelon

    records = []
    for path, result in zip(paths, tarvelon.read_files(paths, **options)):
        records.append(
            {
                "path": path,
                "texts": result.texts,
                "symbols": [
                    {
                        "text": s.text,
                        "raw": s.raw,
                        "corners": s.corners,
                        "angle": s.angle,
                        "lines_agreed": s.lines_agreed,
                        "check": s.check.name.lower(),
                        "page": s.page,
                    }
                    for s in result
                ],
                "error": None if result.error is None else result.error.identifier,
                "message": result.message,
            }
        )
    return records


def read_files(
    paths_or_glob,
    client=None,
    *,
    partition_size: int = 256,
    threads: Optional[int] = None,
    all: bool = False,
    check: bool = False,
    full_ascii: bool = False,
    password: Optional[str] = None,
):
    """A Dask bag of one record per path, in the paths' order: a dict with ``path``,
    ``texts`` (the data of each symbol that counts), ``symbols`` (text, raw, corners, angle,
    lines_agreed, check, page of each), ``error`` (an ErrorKind identifier such as
    "no_symbol", or None) and ``message``.

    paths_or_glob: a list of paths, a glob pattern or a .txt file of paths (see paths_of).
    client: a dask.distributed Client (of a LocalCluster or of a scheduler's address): the
        reading starts on its cluster at once. None: the bag computes when asked, on Dask's
        current scheduler.
    partition_size: paths per partition, each read by one task on one worker.
    threads: C++ threads per task (None: every usable core of the worker; give
        cores / worker processes when workers share a machine).
    password: opens the encrypted PDFs among the paths (see tarvelon.read_files). It
        travels to the workers inside the task graph, as every option does; it is in no
        record.
    """
    import dask.bag as db

    if not isinstance(partition_size, int) or partition_size < 1:
        raise ValueError(f"partition_size: wanted a number from 1 up, got {partition_size!r}")
    paths = paths_of(paths_or_glob)
    options = {"threads": threads, "all": all, "check": check, "full_ascii": full_ascii}
    if password is not None:
        options["password"] = password
    partitions = [paths[i : i + partition_size] for i in range(0, len(paths), partition_size)]
    if not partitions:
        return db.from_sequence([], npartitions=1)
    bag = db.from_sequence(partitions, npartitions=len(partitions)).map_partitions(
        lambda parts: [r for part in parts for r in _read_partition(part, options)]
    )
    if client is not None:
        # Started on that client's cluster now; compute() gathers the records from it.
        bag = client.persist(bag)
    return bag
