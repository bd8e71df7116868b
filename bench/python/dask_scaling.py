#!/usr/bin/python3
"""tarvelon.dask.read_files on a local cluster of 1, 2, 4 and 8 worker processes (one core
each: one Dask thread, one C++ thread), against tarvelon.read_files on as many C++ threads in
this process, over the same generated pictures. Prints pictures per second and the scaling
efficiency (rate on n cores / (n x rate on one)).

    PYTHONPATH=build/python bench/python/dask_scaling.py [folder]

COUNT (default 20000) pictures are drawn once into folder (default build/bench-dask) and
reused; WORKERS (default "1 2 4 8") chooses the cluster sizes.
"""

import os
import pathlib
import sys
import time

import numpy as np

import tarvelon
import tarvelon.dask


def make_pictures(folder, count):
    folder.mkdir(parents=True, exist_ok=True)
    stamp = folder / f"complete-{count}"
    paths = [folder / f"p{i:05d}.png" for i in range(count)]
    if not stamp.exists():
        rng = np.random.default_rng(3)
        for i, path in enumerate(paths):
            data = "".join(rng.choice(list("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), size=8))
            path.write_bytes(tarvelon.draw(data, format="png", scale=2))
        stamp.touch()
    return [str(p) for p in paths]


def main():
    import logging

    from dask.distributed import Client, LocalCluster

    # A worker still beating its heart while its cluster closes logs the closed connection.
    logging.getLogger("distributed").setLevel(logging.CRITICAL)

    repo = pathlib.Path(__file__).resolve().parents[2]
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else repo / "build" / "bench-dask"
    paths = make_pictures(folder, int(os.environ.get("COUNT", "20000")))
    sizes = [int(n) for n in os.environ.get("WORKERS", "1 2 4 8").split()]
    print(f"{len(paths)} pictures, {os.cpu_count()} cores on the machine")
    print(f"{'cores':>5} {'dask pictures/s':>16} {'efficiency':>10} {'read_files pictures/s':>22} {'efficiency':>10}")
    first_dask = first_plain = None
    for n in sizes:
        start = time.perf_counter()
        results = list(tarvelon.read_files(paths, threads=n, chunk=1024))
        plain = len(paths) / (time.perf_counter() - start)
        assert all(r.texts for r in results)
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            client.run(lambda: __import__("tarvelon"))  # every worker has the module loaded
            start = time.perf_counter()
            records = tarvelon.dask.read_files(paths, client=client, partition_size=500,
                                               threads=1).compute()
            dask_rate = len(paths) / (time.perf_counter() - start)
        assert all(r["texts"] for r in records)
        first_dask = first_dask or dask_rate
        first_plain = first_plain or plain
        print(f"{n:>5} {dask_rate:>16.0f} {dask_rate / (n * first_dask):>10.2f} "
              f"{plain:>22.0f} {plain / (n * first_plain):>10.2f}")


if __name__ == "__main__":
    main()
